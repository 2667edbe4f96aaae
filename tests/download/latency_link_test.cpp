// Connections and TLS handshakes, counted in nginx's log behind the latency
// relay (never timed): a single-stream download uses one connection for its
// probes and its transfer; a multi-part download two, the second resuming the
// first one's TLS session; a dropped connection is resumed on a new one.
#include <gtest/gtest.h>

#include <json/json.h>

#include <map>
#include <memory>
#include <string>

#include "download/curl_handles.h"
#include "download/download_codes.h"
#include "download/downloader_factory.h"
#include "download/package_digest.h"
#include "download_recorder.h"
#include "download_test_support.h"
#include "test_paths.h"
#include "test_server.h"

namespace {

using testing_support::ScratchDir;

class LatencySite {
 public:
  LatencySite() : m_Server("latency_site.py") {}

  // Applies a configuration (JSON object text); the log starts anew.
  Json::Value Configure(const std::string& json) {
    m_Info = Parse(m_Server.Post("/__control/configure", json).body);
    return m_Info;
  }
  // Reached by address: under Wine, Schannel checks no certificate name
  // unless a CA file is named, and these counts need none.
  std::string Url(const std::string& path) const {
    return "https://127.0.0.1:" + m_Info["relay_port"].asString() + path;
  }

  struct Counts {
    size_t connections = 0;
    size_t fullHandshakes = 0;
    int relayConnections = 0;
    Json::Value requests;
  };
  Counts Log() {
    const Json::Value log = Parse(m_Server.Get("/__control/log").body);
    Counts counts;
    std::map<std::string, std::string> firstReuse;
    for (const auto& request : log["requests"]) {
      firstReuse.emplace(request["connection"].asString(), request["reused"].asString());
    }
    counts.connections = firstReuse.size();
    for (const auto& entry : firstReuse) counts.fullHandshakes += entry.second != "r";
    counts.relayConnections = log["relay_connections"].asInt();
    counts.requests = log["requests"];
    return counts;
  }

 private:
  static Json::Value Parse(const std::string& text) { return ParseJson(text); }

  testing_support::TestServer m_Server;
  Json::Value m_Info;
};

// Whether this platform's TLS resumes a session on a second connection at
// all: Wine's Schannel always makes a full handshake, Windows' resumes.
bool PlatformResumesTlsSessions(LatencySite& site, const std::string& url) {
  UniqueCurl handle(curl_easy_init());
  UniqueCurlSlist headers;
  AppendHeader(headers, "Connection: close");
  for (int i = 0; i < 2; ++i) {
    curl_easy_setopt(handle.Get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.Get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle.Get(), CURLOPT_HTTPHEADER, headers.Get());
    curl_easy_perform(handle.Get());
  }
  const auto counts = site.Log();
  return counts.connections == 2 && counts.fullHandshakes == 1;
}

std::vector<int32_t> Download(int32_t type, const std::string& url, const std::wstring& destination) {
  DownloadRecorder recorder;
  auto downloader = CreateDownloader(type, recorder.Callback(), std::wstring(url.begin(), url.end()), destination);
  recorder.m_OnRetry = [raw = downloader.get()] { raw->Start(); };
  downloader->Start();
  EXPECT_TRUE(recorder.WaitForEnd(std::chrono::seconds(120)));
  std::vector<int32_t> codes;
  for (const auto& report : recorder.Reports()) codes.push_back(report.code);
  return codes;
}

TEST(LatencyLink, ConnectionsAndFullHandshakesPerDownload) {
  LatencySite site;
  // Two ranges for the multi-part downloader; a short delay keeps it a link.
  const auto info = site.Configure(R"({"size": 21000000, "delay_ms": 5})");
  const bool resumes = PlatformResumesTlsSessions(site, site.Url(info["final_path"].asString()));
  if (!resumes) {
    std::printf("note: this platform's TLS makes a full handshake on every connection (Wine's Schannel does);"
                " the multi-part downloader's second connection is then counted as one\n");
  }
  struct Case {
    const char* name;
    int32_t downloadType;
    size_t connections;
    size_t fullHandshakes;
  };
  const Case cases[] = {
      {"single-stream: probes and transfer on one connection", 1, 1, 1},
      {"multi-part: the probe's connection and one more, resuming its session", 3, 2, resumes ? 1u : 2u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    const std::wstring destination = folder.File("package.exe");
    site.Configure(R"({"size": 21000000, "delay_ms": 5})");
    EXPECT_EQ(Download(c.downloadType, site.Url("/software/340"), destination),
              (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
    EXPECT_EQ(Utils::GetFileMd5(destination), info["md5"].asString());
    const auto counts = site.Log();
    EXPECT_EQ(counts.connections, c.connections) << counts.requests.toStyledString();
    EXPECT_EQ(counts.relayConnections, static_cast<int>(c.connections));
    EXPECT_EQ(counts.fullHandshakes, c.fullHandshakes) << counts.requests.toStyledString();
  }
}

TEST(LatencyLink, ADroppedConnectionIsResumedOnANewOne) {
  LatencySite site;
  const auto info = site.Configure(R"({"size": 3000000, "drop_after": 1500000})");
  ScratchDir folder;
  const std::wstring destination = folder.File("package.exe");
  EXPECT_EQ(Download(1, site.Url("/software/340"), destination),
            (std::vector<int32_t>{DL_CODE_START, DL_CODE_SUCCESS}));
  EXPECT_EQ(Utils::GetFileMd5(destination), info["md5"].asString());
  const auto counts = site.Log();
  EXPECT_EQ(counts.connections, 2u) << counts.requests.toStyledString();
  // The last request continues where the dropped one stopped, on the new
  // connection, conditional on the same version of the file.
  const Json::Value& last = counts.requests[counts.requests.size() - 1];
  EXPECT_EQ(last["status"].asInt(), 206);
  EXPECT_EQ(last["range"].asString().compare(0, 6, "bytes="), 0);
  EXPECT_NE(last["range"].asString(), "bytes=0-");
  EXPECT_FALSE(last["if_range"].asString().empty());
  EXPECT_NE(last["connection"].asString(), counts.requests[0]["connection"].asString());
}

}  // namespace
