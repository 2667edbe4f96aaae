// The upload request against the collection server: encoding, answers that
// count as failure, the time-out, and certificate checks.
#include <gtest/gtest.h>

#include <windows.h>

#include <curl/curl.h>

#include <map>
#include <string>
#include <vector>

#include "collect/base64.h"
#include "collect/http_request.h"
#include "collect/percent_encoding.h"
#include "collect/upload_status.h"
#include "collect/uploader.h"
#include "collect_test_support.h"
#include "collection_server.h"

using beacon_analytics::Uploader;
using collect_testing::StderrCapture;
using testing_support::CollectedUpload;
using testing_support::CollectionServer;

namespace {

// A record whose gzip stream is long and varied enough that its Base64 text
// holds "+", "/" and "=".
std::string VariedRecord() {
  std::string text;
  // Steps of 37 modulo 90 from '!' visit all 90 characters from '!' to 'z' in a scattered order,
  // so the 300 characters compress poorly and give a long, varied gzip stream.
  for (int i = 0; i < 300; ++i) text += static_cast<char>('!' + (i * 37) % 90);
  std::string escaped;
  for (char c : text) {
    // Quote and backslash are escaped so the text stays a valid JSON string inside the record.
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  // The non-ASCII property key puts multi-byte UTF-8 into the record, which the server must hand
  // back byte for byte.
  return R"({"_track_id":1,"properties":{"名":")" + escaped + R"("},"type":"track"})";
}

}  // namespace

TEST(Encoding, Base64AndPercentEncodingOfTheUploadBody) {
  // The foobar rows walk input lengths 0 to 6 through each padding case: lengths 1 and 4 end in
  // ==, lengths 2 and 5 end in =, and lengths 3 and 6 have none. The last row's expected text is
  // made only of + and /, the characters the percent encoder then has to escape.
  const std::pair<std::string, std::string> base64[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& [input, expected] : base64) EXPECT_EQ(beacon_analytics::Base64Encode(input), expected) << input;

  // Unreserved characters pass through unchanged; every other byte, bytes above 0x7F included,
  // becomes % followed by two upper-case hex digits.
  const std::pair<std::string, std::string> percent[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"+/=", "%2B%2F%3D"},
      {" &%\n", "%20%26%25%0A"},
      {"\xE6\x8B\x93\xFF", "%E6%8B%93%FF"},
  };
  for (const auto& [input, expected] : percent) {
    EXPECT_EQ(beacon_analytics::PercentEncode(input), expected) << input;
  }
}

TEST(Encoding, ResponseHeaderLinesSplitAtTheFirstColon) {
  std::map<std::string, std::string> headers;
  // Four kinds of line are covered. A status line without a colon is stored whole with the value
  // present. Spaces around a value and the line end are trimmed. A value with colons of its own
  // keeps them, because only the first colon splits. The empty line adds nothing.
  for (const char* line : {"HTTP/1.1 200 OK\r\n", "Content-Type:  text/plain \r\n", "Location: http://a:1/b\r\n",
                           "\r\n"}) {
    beacon_analytics::AddHeaderLine(line, headers);
  }
  const std::map<std::string, std::string> expected = {
      {"HTTP/1.1 200 OK", "present"}, {"Content-Type", "text/plain"}, {"Location", "http://a:1/b"}};
  EXPECT_EQ(headers, expected);
}

TEST(Uploader, PostsTheBatchAsAGzipBase64FormField) {
  CollectionServer server;
  Uploader uploader(server.UploadUrl());
  const std::string record = VariedRecord();
  // Cleared first, so the true read after Send shows that this send set the flag.
  beacon_analytics::SetLastSendOk(false);

  EXPECT_TRUE(uploader.Send("[" + record + "]"));
  EXPECT_TRUE(beacon_analytics::lastSendOk());

  const std::vector<CollectedUpload> uploads = server.Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].error, "");
  // The server hands back exactly the one record, so the body survived compression, Base64 and
  // form encoding intact.
  EXPECT_EQ(uploads[0].records, std::vector<std::string>{record});
  EXPECT_EQ(uploads[0].userAgent, "BeaconAnalytics CPP SDK 0.9");
  EXPECT_EQ(uploads[0].contentType, "application/x-www-form-urlencoded");
}

TEST(Uploader, AnythingButStatus200IsAFailure) {
  CollectionServer server;
  // Each planned answer is paired with the exact stderr line: refused for a non-200 status, an
  // empty reason for a redirect, and libcurl's own text for a connection that answers nothing.
  const struct {
    const char* answer;
    std::string message;
  } rows[] = {
      {"500", "BeaconAnalytics SDK send failed: refused\n"},
      {"404", "BeaconAnalytics SDK send failed: refused\n"},
      {"redirect", "BeaconAnalytics SDK send failed: \n"},
      {"down", "BeaconAnalytics SDK send failed: Server returned nothing (no headers, no data)\n"},
  };
  for (const auto& row : rows) {
    // Each row on a connection of its own: libcurl sends a request again,
    // once, on a new connection when a kept one dies without an answer.
    Uploader uploader(server.UploadUrl());
    server.Reset();
    server.PlanAnswers(row.answer);
    // Set to true before each row, so the false read afterwards shows that the failed send cleared
    // it.
    beacon_analytics::SetLastSendOk(true);
    StderrCapture capture;
    EXPECT_FALSE(uploader.Send(R"([{"n":1}])")) << row.answer;
    EXPECT_EQ(capture.Text(), row.message) << row.answer;
    EXPECT_FALSE(beacon_analytics::lastSendOk()) << row.answer;
    // A redirect is not followed: the server saw exactly one request.
    EXPECT_EQ(server.Uploads().size(), 1u) << row.answer;
  }
  // A fresh uploader after all the failures shows that a good send succeeds again and sets the
  // flag back.
  Uploader uploader(server.UploadUrl());
  EXPECT_TRUE(uploader.Send(R"([{"n":2}])"));
  EXPECT_TRUE(beacon_analytics::lastSendOk());
}

TEST(Uploader, GivesUpOnAStalledServerAfterThreeSeconds) {
  // The server holds its answer for 6 seconds, twice the expected limit, so only the uploader's
  // own time-out can end the send.
  CollectionServer server({"--stall-seconds", "6"});
  server.PlanAnswers("stall");
  Uploader uploader(server.UploadUrl());
  const ULONGLONG start = GetTickCount64();
  StderrCapture capture;
  EXPECT_FALSE(uploader.Send(R"([{"n":1}])"));
  const ULONGLONG elapsed = GetTickCount64() - start;
  // The window from 2900 to 5000 ms allows for timer granularity around 3 seconds but rules out
  // waiting for the full 6-second stall.
  EXPECT_GE(elapsed, 2900u);
  EXPECT_LT(elapsed, 5000u);
  EXPECT_NE(capture.Text().find("BeaconAnalytics SDK send failed: Timeout was reached"), std::string::npos);
}

TEST(Uploader, FailsWhenNothingListens) {
  std::string url;
  {
    // The server is destroyed at the scope's end, leaving a URL whose port no longer listens.
    CollectionServer server;
    url = server.UploadUrl();
  }
  Uploader uploader(url);
  StderrCapture capture;
  EXPECT_FALSE(uploader.Send(R"([{"n":1}])"));
  // The words depend on how far the stopping server still got.
  EXPECT_EQ(capture.Text().rfind("BeaconAnalytics SDK send failed: ", 0), 0u) << capture.Text();
}

TEST(Uploader, VerifiesTheServerCertificate) {
  testing_support::ScratchDir certificates;
  // With a certificate folder the server answers over TLS; the test takes both CA files from that
  // same folder.
  CollectionServer server({"--tls-dir", certificates.UnixPath()});
  const std::string url = server.UploadUrl();
  ASSERT_EQ(url.rfind("https://localhost:", 0), 0u) << url;
  const std::string rightCa = collect_testing::AnsiPath(certificates, "ca.pem");
  const std::string unrelatedCa = collect_testing::AnsiPath(certificates, "other-ca.pem");

  Uploader untrusting(url);
  untrusting.SetCaFile(unrelatedCa);
  {
    StderrCapture capture;
    EXPECT_FALSE(untrusting.Send(R"([{"n":1}])"));
    EXPECT_NE(capture.Text().find("BeaconAnalytics SDK send failed: SSL peer certificate or SSH remote key was not OK"),
              std::string::npos);
  }
  // A new uploader given the right CA succeeds against the same server, so the earlier failure
  // came from the certificate check alone.
  Uploader trusting(url);
  trusting.SetCaFile(rightCa);
  EXPECT_TRUE(trusting.Send(R"([{"n":2}])"));
}
