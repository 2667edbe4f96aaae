#include "test_server.h"

#include <windows.h>

#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

std::wstring Widen(const std::string& text) {
  std::wstring wide;
  for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

std::string Quote(const std::string& arg) {
  if (arg.find_first_of(" \t\"") == std::string::npos && !arg.empty()) return arg;
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

size_t CollectBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

HttpReply Request(const std::string& url, const std::string* postBody, const std::string& caFile) {
  HttpReply reply;
  CURL* curl = curl_easy_init();
  if (!curl) return reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  if (postBody) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
  }
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  }
  curl_easy_cleanup(curl);
  return reply;
}

}  // namespace

TestServer::TestServer(const std::string& script, const std::vector<std::string>& args) {
  const std::string portFile = m_Scratch.UnixPath() + "/port";
  std::string command = Quote(HostPython()) + " " + Quote(SourceDir() + "/tests/servers/" + script) +
                        " --port-file " + Quote(portFile) + " --log-file " + Quote(LogFile());
  for (size_t i = 0; i < args.size(); ++i) {
    command += " " + Quote(args[i]);
    if (args[i] == "--tls") {
      m_CaFile = "Z:" + m_Scratch.UnixPath() + "/server-ca.pem";
    } else if (args[i] == "--tls-dir" && i + 1 < args.size()) {
      m_CaFile = "Z:" + args[i + 1] + "/ca.pem";
    }
  }

  std::wstring commandLine = Widen(command);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    throw std::runtime_error("cannot start test server: " + command);
  }
  // The handles in `process` are NOT closed. For a Unix program Wine 8's
  // CreateProcessW reports success without setting them: they hold whatever
  // lay on its stack, often the value of a handle this process still uses
  // (seen: Winsock's event for its own synchronous calls). Closing them
  // closed that handle, and every later socket call of the test failed
  // ("Couldn't connect to server"). Nothing needs them: the server is
  // stopped through its control route.

  const std::wstring portPath = UnixToWindowsPath(portFile);
  const std::wstring errorPath = UnixToWindowsPath(portFile + ".error");
  for (int waited = 0; waited < 20000; waited += 20) {
    std::ifstream in(portPath.c_str());
    if (in >> m_Port && m_Port > 0) return;
    std::ifstream error(errorPath.c_str());
    std::string reason;
    if (std::getline(error, reason)) throw std::runtime_error("test server could not start: " + reason);
    Sleep(20);
  }
  throw std::runtime_error("test server did not publish its port within 20 s: " + command + "\n" +
                           ReadServerLog());
}

TestServer::~TestServer() {
  // A server that cannot be told to stop ends by itself after its idle
  // timeout; what it wrote tells why it did not answer.
  if (Get("/__control/shutdown").status != 200) {
    std::fprintf(stderr, "test server on port %d did not stop when asked:\n%s\n", m_Port, ReadServerLog().c_str());
  }
}

std::string TestServer::LogFile() const { return m_Scratch.UnixPath() + "/server.log"; }

std::string TestServer::ReadServerLog() const {
  std::ifstream in(UnixToWindowsPath(LogFile()).c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TestServer::BaseUrl() const {
  return (m_CaFile.empty() ? "http://127.0.0.1:" : "https://localhost:") + std::to_string(m_Port);
}

HttpReply TestServer::Get(const std::string& path) const { return Request(BaseUrl() + path, nullptr, CaFile()); }

HttpReply TestServer::Post(const std::string& path, const std::string& body) const {
  return Request(BaseUrl() + path, &body, CaFile());
}

}  // namespace testing_support
