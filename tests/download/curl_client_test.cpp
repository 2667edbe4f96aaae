/*
 * Checks CurlClient's two length probes against a configurable download server: one that follows
 * redirects from the package URL, and one that asks a URL directly and returns the final URL it
 * reaches. A reporter installed through SetLengthProbeReporter appends each reason the probes pass
 * on to a global list under a mutex. TakeReports empties that list between steps, so each
 * expectation sees only the probe just run. The reporter is removed at the end.
 */
#include "download/curl_client.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "download/length_probe_report.h"
#include "download_test_support.h"

namespace {

std::mutex g_Lock;
std::vector<std::wstring> g_Reports;
void Record(const std::wstring& reason) {
  std::lock_guard<std::mutex> hold(g_Lock);
  g_Reports.push_back(reason);
}
std::vector<std::wstring> TakeReports() {
  std::lock_guard<std::mutex> hold(g_Lock);
  // Returning a moved-from vector leaves g_Reports empty, so each call yields only the reports
  // made since the previous one.
  return std::move(g_Reports);
}

// The length probes and what they tell tracking: the redirect-following probe
// accepts statuses 200 to 399, the one on the final URL 200 to 400.
TEST(CurlClient_LengthProbes, ReportBadStatusesToTracking) {
  SetLengthProbeReporter(&Record);
  DownloadServer server;
  UniqueCurl handle(curl_easy_init());
  ASSERT_TRUE(handle);
  struct Case {
    const char* config;
    int64_t redirectedLength;
    std::vector<std::wstring> redirectedReports;
    std::vector<std::wstring> finalUrlReports;
  };
  // 400 is where the two probes differ: it lies outside the redirect probe's 200 to 399 but inside
  // the final-URL probe's 200 to 400, so only the first reports it.
  const Case cases[] = {
      {R"({"size": 2000000})", 2000000, {}, {}},
      {R"({"status": 404})", -1, {LengthProbeReason(404)}, {LengthProbeReason(404)}},
      {R"({"status": 400})", -1, {LengthProbeReason(400)}, {}},
      {R"({"status": 500})", -1, {LengthProbeReason(500)}, {LengthProbeReason(500)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    const auto info = server.Configure(c.config);
    const std::string packageUrl = server.Server().BaseUrl() + "/software/340";
    // Discards leftovers from the previous case before either probe runs.
    TakeReports();

    // A rejected status gives length -1; the 2000000-byte case shows the length is read from the
    // server's answer.
    EXPECT_EQ(CurlClient::ProbeRedirected(handle.Get(), packageUrl, nullptr).length, c.redirectedLength);
    EXPECT_EQ(TakeReports(), c.redirectedReports);

    const std::string finalUrl = server.Server().BaseUrl() + info["final_path"].asString();
    CurlClient::ProbeFinalUrl(handle.Get(), finalUrl, nullptr);
    EXPECT_EQ(TakeReports(), c.finalUrlReports);
  }
  // Redirects lead to the digest path; an unreachable URL is handed back as it is.
  const std::string finalPath = server.Configure("{}")["final_path"].asString();
  EXPECT_EQ(CurlClient::ProbeFinalUrl(handle.Get(), server.Server().BaseUrl() + "/software/340", nullptr).finalUrl,
            server.Server().BaseUrl() + finalPath);
  // Port 1 is assumed to have no listener, so the probe cannot reach it and returns the URL
  // unchanged.
  EXPECT_EQ(CurlClient::ProbeFinalUrl(handle.Get(), "http://127.0.0.1:1/software/340", nullptr).finalUrl,
            "http://127.0.0.1:1/software/340");
  SetLengthProbeReporter(nullptr);
}

}  // namespace
