#include "download/curl_client.h"

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "base/debug_log.h"
#include "base/scoped_file.h"
#include "download/curl_connection.h"
#include "download/download_codes.h"
#include "download/file_size.h"
#include "download/length_probe_report.h"
#include "download/package_url.h"
#include "download/part_file_sink.h"
#include "download/request_limits.h"

namespace {

void LogProbeResult(const wchar_t* tag, CURLcode result) {
  LOG_LINE(tag, L"error:%d:%s\r\n", result, CurlErrorText(result).c_str());
}

}  // namespace

CurlClient::CurlClient(const std::wstring& url, const std::wstring& filePath, void* owner, ProgressHook hook)
    : m_Url(url), m_FilePath(filePath), m_Owner(owner), m_ProgressHook(hook) {
  m_Kept = ResumeRecord::Load(ResumeRecord::PathFor(m_FilePath));
}

CurlClient::~CurlClient() {
  m_Abort = true;
  DeletePartFile();
}

std::wstring CurlClient::GetFilePath(bool partFile) const {
  return partFile ? m_FilePath + L".part" : m_FilePath;
}

void CurlClient::DeletePartFile() {
  DeleteFileW(GetFilePath(true).c_str());
  DeleteFileW(ResumeRecord::PathFor(m_FilePath).c_str());
  m_Record.reset();
}

PackageProbe CurlClient::ProbeRedirected(CURL* handle, const std::string& url, const std::atomic<bool>* abort) {
  PackageProbe probe = ProbePackage(handle, url, true, abort);
  LogProbeResult(L"CurlClient::Head", probe.result);
  if (!probe.StatusWithin(399)) {
    ReportLengthProbeStatus(probe.status);
    probe.length = -1;
  }
  return probe;
}

PackageProbe CurlClient::ProbeFinalUrl(CURL* handle, const std::string& url, const std::atomic<bool>* abort) {
  const PackageProbe redirected = ProbePackage(handle, url, true, abort);
  if (redirected.result != CURLE_OK) LogProbeResult(L"CurlClient::GetRealUrl_Str", redirected.result);
  const std::string finalUrl =
      redirected.result == CURLE_OK && !redirected.finalUrl.empty() ? redirected.finalUrl : url;
  // Redirects are not followed here: the URL is already the final one.
  PackageProbe probe = ProbePackage(handle, finalUrl, false, abort);
  if (probe.status == 0 || !probe.StatusWithin(400)) ReportLengthProbeStatus(probe.status);
  LogProbeResult(L"CurlClient::GetDownloadFileLength_Str", probe.result);
  probe.finalUrl = finalUrl;
  return probe;
}

CURLcode CurlClient::Probe(CURL* handle) {
  const std::string url = UrlForLibcurl(m_Url);
  if (m_RealUrl.empty() || m_FileLength < kMinPackageLength) {
    m_Probed = ProbeRedirected(handle, url, &m_Abort);
    m_RealUrl = m_Probed.finalUrl;
    m_FileLength = static_cast<double>(m_Probed.length);
    // The other probes are HEAD requests too: a server that let this one run
    // out of time would only make the attempt wait as long again, twice.
    if (m_Probed.result == CURLE_OPERATION_TIMEDOUT || m_Probed.result == CURLE_ABORTED_BY_CALLBACK) {
      return m_Probed.result;
    }
  }
  if (m_RealUrl.empty() || m_FileLength < kMinPackageLength) {
    m_Probed = ProbeFinalUrl(handle, url, &m_Abort);
    m_RealUrl = m_Probed.finalUrl;
    m_FileLength = static_cast<double>(m_Probed.length);
  }
  return CURLE_OK;
}

void CurlClient::CheckKeptPart() {
  if (m_KeptChecked) return;
  m_KeptChecked = true;
  const int64_t kept = FileSize(GetFilePath(true));
  if (m_Kept && kept > 0 && m_Kept->SamePackage(m_Probed)) {
    LOG_LINE(L"CurlClient::Start", L"resuming %I64d bytes kept by an earlier run\r\n", static_cast<long long>(kept));
    m_Record = m_Kept;
  } else {
    if (kept >= 0) LOG_LINE(L"CurlClient::Start", L"a kept part of another package is fetched anew\r\n");
    DeletePartFile();
  }
  m_Kept.reset();
}

int32_t CurlClient::Start() {
  LOG_LINE(L"CurlClient::Start", L"start download\r\n");
  const std::wstring partPath = GetFilePath(true);
  int32_t result = 0;
  m_PackageDigest.clear();
  // A part file found complete is hashed from the disk below.
  m_Digest.Reset();
  // The handle of the last attempt, with its connection, when it is still open.
  UniqueCurl handle = m_Session.Take();
  if (!handle) return kNoCurlHandle;
  const CURLcode probed = Probe(handle.Get());

  if (m_FileLength < kMinPackageLength) {
    // A probe that ran out of time is a stall, which the retry budget counts
    // apart from a server that answers without a usable length.
    result = probed == CURLE_OPERATION_TIMEDOUT ? probed : kNoUsableLength;
  } else {
    CheckKeptPart();
    // A part file longer than the package cannot be resumed; one exactly as
    // long is complete and needs no request (a server answers 416 to a range
    // that starts at the end).
    const int64_t partSize = FileSize(partPath);
    if (partSize > static_cast<int64_t>(m_FileLength)) DeletePartFile();
    if (partSize == static_cast<int64_t>(m_FileLength)) {
      m_ResumeFrom = partSize;
    } else {
      result = Transfer(handle.Get());
    }
  }
  m_Session.Keep(std::move(handle));

  LOG_LINE(L"CurlClient::Start", L"error:%d:%s\r\n", result, CurlErrorText(result).c_str());
  if (result == 0) {
    DeleteFileW(m_FilePath.c_str());
    // The part file stays for the next attempt when the destination cannot
    // be replaced: a complete download is no package until it is in place.
    if (!MoveFileW(partPath.c_str(), m_FilePath.c_str())) result = kDestinationUnwritable;
  }
  if (result == 0) {
    DeleteFileW(ResumeRecord::PathFor(m_FilePath).c_str());
    m_PackageDigest = StreamedOrFileMd5(m_Digest, m_FilePath);
  }
  LOG_LINE(L"CurlClient::Start", L"end download\r\n");
  return result;
}

int32_t CurlClient::Transfer(CURL* curl) {
  // A server that answered a range with the whole package does so again:
  // only a transfer from the first byte can complete.
  if (m_RangesIgnored) DeletePartFile();
  Utils::ScopedFile part = Utils::OpenFile(GetFilePath(true), L"ab+");
  if (!part) return kPartFileUnopenable;

  m_ResumeFrom = FileSize(GetFilePath(true));
  UniqueCurlSlist headers;
  bool listed = AppendHeader(headers, "Connection: keep-alive") && AppendHeader(headers, "Accept-Encoding: gzip, deflate");
  // Bytes are only ever added to a part of the same version of the file.
  if (m_ResumeFrom > 0 && m_Record) listed = listed && AppendHeader(headers, m_Record->IfRangeHeader().c_str());
  TransferSetup setup(m_RealUrl, &CurlClient::WritePart, this, &CurlClient::ProgressCallback, this,
                      DownloadLimits::Current().stallSeconds);
  setup.headers = headers.Get();
  setup.resumeFrom = m_ResumeFrom > 0 ? m_ResumeFrom : 0;
  CURLcode result = listed ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  result = static_cast<CURLcode>(result | ApplyTransfer(curl, setup));
  result = static_cast<CURLcode>(result | curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION,
                                                           &ResponseValidators::CollectValidators));
  result = static_cast<CURLcode>(result | curl_easy_setopt(curl, CURLOPT_HEADERDATA, &m_Answer));
  if (result != CURLE_OK) return result;

  m_Digest.Reset();
  if (m_ResumeFrom > 0) {
    // A kept file that cannot be read leaves a stream too short for the
    // package, which is then read again once complete.
    m_Digest.AppendFile(GetFilePath(true));
  }
  m_AnswerRecorded = false;
  PartFileSink sink(part.Get(), &m_Digest);
  m_Sink = &sink;
  m_Curl = curl;
  result = curl_easy_perform(curl);
  m_Curl = nullptr;
  m_Sink = nullptr;
  // The options point at this call's header list and answer.
  curl_easy_reset(curl);
  // A transfer that ended well is complete only once its last bytes are on
  // the disk.
  if (!sink.Finish() && result == CURLE_OK) result = CURLE_WRITE_ERROR;
  // libcurl refuses to append a whole package to the part file (and writes
  // nothing of it): the server ignores ranges, or its file changed.
  if (result == CURLE_RANGE_ERROR && m_ResumeFrom > 0) m_RangesIgnored = true;
  return result;
}

size_t CurlClient::WritePart(char* data, size_t size, size_t count, void* clientPointer) {
  auto* client = static_cast<CurlClient*>(clientPointer);
  const size_t bytes = size * count;
  if (!client->m_AnswerRecorded) {
    // Before the first byte reaches the part file, the record says which
    // version of the package it belongs to; without a validator nothing of
    // it is resumed by a later run.
    client->m_AnswerRecorded = true;
    PackageProbe answer = client->m_Probed;
    answer.finalUrl = client->m_RealUrl;
    answer.length = static_cast<int64_t>(client->m_FileLength);
    answer.etag = client->m_Answer.etag;
    answer.lastModified = client->m_Answer.lastModified;
    client->m_Record = ResumeRecord::FromProbe(answer);
    const std::wstring recordPath = ResumeRecord::PathFor(client->m_FilePath);
    if (!client->m_Record || !client->m_Record->Save(recordPath)) DeleteFileW(recordPath.c_str());
  }
  // Anything but the whole count ends the transfer with a write error.
  return client->m_Sink->Write(data, bytes) ? bytes : 0;
}

int CurlClient::ProgressCallback(void* clientPointer, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
  auto* client = static_cast<CurlClient*>(clientPointer);
  if (client->m_Abort) return 1;

  const int64_t now = static_cast<int64_t>(time(nullptr));
  if (now <= client->m_LastProgressTime) return 0;
  client->m_LastProgressTime = now;

  curl_off_t averageSpeed = 0;
  if (client->m_Curl) curl_easy_getinfo(client->m_Curl, CURLINFO_SPEED_DOWNLOAD_T, &averageSpeed);
  const double speed = static_cast<double>(averageSpeed);

  double percent = 0.0;
  if (client->m_FileLength > kMinPackageLength) {
    percent = (static_cast<double>(dlNow) + static_cast<double>(client->m_ResumeFrom)) / client->m_FileLength * 100.0;
  } else {
    if (dlNow <= 0 || dlTotal <= 0) return 0;
    percent = static_cast<double>(dlNow) * 100.0 / static_cast<double>(dlTotal);
  }
  if (percent == 0.0) return 0;

  if (client->m_ProgressHook) client->m_ProgressHook(client->m_Owner, speed, 0.0, percent);
  if (dlTotal != 0) {
    LOG_LINE(L"CurlClient::ProgressCallback", L" %dM %dM   progress:%f%%  speed:%f \n",
             static_cast<int>(dlNow / 1048576), static_cast<int>(dlTotal / 1048576),
             static_cast<double>(static_cast<float>(percent)), static_cast<double>(static_cast<float>(speed / 1024)));
  }
  return 0;
}
