#pragma once

#include <string>
#include <vector>

#include "test_paths.h"

namespace testing_support {

struct HttpReply {
  long status = 0;   // 0 when the request did not complete
  std::string body;
};

// One loopback server from tests/servers, started for the lifetime of this
// object. Under Wine the server is a Unix child process: it publishes its
// port (or why it could not start) through a file, writes its output to a
// log file of its own (never into the test's streams, which CTest waits on)
// and is stopped through its control route; a server whose test died stops
// itself after its idle timeout.
class TestServer {
 public:
  TestServer(const std::string& script, const std::vector<std::string>& args = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int Port() const { return m_Port; }
  // "http://127.0.0.1:<port>", or "https://localhost:<port>" for a server
  // started with --tls or --tls-dir (its certificate names localhost, and
  // libcurl resolves that name to 127.0.0.1 itself, without asking the
  // system).
  std::string BaseUrl() const;
  // The server's own folder (port file, certificates it made).
  const ScratchDir& Folder() const { return m_Scratch; }
  // For a --tls or --tls-dir server: the Windows path of the certificate
  // that trusts it, else empty.
  const std::string& CaFile() const { return m_CaFile; }

  HttpReply Get(const std::string& path) const;
  HttpReply Post(const std::string& path, const std::string& body) const;

 private:
  ScratchDir m_Scratch;
  int m_Port = 0;
  std::string m_CaFile;

  std::string LogFile() const;
  std::string ReadServerLog() const;
};

}  // namespace testing_support
