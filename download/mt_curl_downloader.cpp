#include "download/mt_curl_downloader.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>

#include "base/debug_log.h"
#include "base/scoped_file.h"
#include "download/digest_report.h"
#include "download/download_codes.h"
#include "download/file_size.h"
#include "download/package_digest.h"
#include "download/package_url.h"
#include "download/part_file_sink.h"
#include "download/part_split.h"
#include "download/request_limits.h"
#include "settings/installer_config.h"

namespace {

// A length below this cannot be the package (the probe hit an error page).
constexpr int32_t kMinUsableLength = 256;
constexpr DWORD kAttemptPauseMs = 400;
// Joining copies the later part in large blocks: on a fast link the join is
// a visible share of the whole download.
constexpr size_t kJoinBlockBytes = 1024 * 1024;

}  // namespace

CMTCurlDownloader::CMTCurlDownloader(DownloadCallback callback, const std::wstring& url, const std::wstring& filePath)
    : m_Callback(std::move(callback)), m_FilePath(filePath), m_Url(url) {
  // Part files of an earlier program run wait for the first probe only when
  // a record says what they are; anything else starts afresh.
  DeleteFileW(m_FilePath.c_str());
  m_Kept = ResumeRecord::Load(ResumeRecord::PathFor(m_FilePath));
  if (!m_Kept) DeletePartFiles();
}

CMTCurlDownloader::~CMTCurlDownloader() {
  m_Workers.Stop();
  m_Workers.Wait();
  ClearParts();
  DeletePartFiles();
}

void CMTCurlDownloader::Start() {
  m_Workers.Launch(this, [this] { Run(); }, [this] { Report(DL_CODE_FAIL, 0.0, DownloadText::kLibCurl); });
}

void CMTCurlDownloader::Report(int32_t code, double value, const wchar_t* text) {
  if (!m_Workers.Stopping()) m_Callback(code, value, text);
}

std::wstring CMTCurlDownloader::PartPath(int index) const { return m_FilePath + L"_" + std::to_wstring(index); }

void CMTCurlDownloader::DeletePartFiles() {
  DeleteFileW(PartPath(0).c_str());
  DeleteFileW(PartPath(1).c_str());
  DeleteFileW(ResumeRecord::PathFor(m_FilePath).c_str());
}

void CMTCurlDownloader::ClearParts() { m_Parts.clear(); }

void CMTCurlDownloader::CheckKeptParts() {
  if (!m_Kept) return;
  if (m_Kept->SamePackage(m_Probed)) {
    LOG_LINE(L"CMTCurlDownloader::Start_Down", L"resuming the parts kept by an earlier run\r\n");
  } else {
    LOG_LINE(L"CMTCurlDownloader::Start_Down", L"kept parts of another package are fetched anew\r\n");
    DeletePartFiles();
  }
  m_Kept.reset();
}

void CMTCurlDownloader::Run() {
  Report(DL_CODE_START, 1.0, L"");
  LOG_LINE(L"CMTCurlDownloader::Start_Down", L"start download\r\n");
  const std::string url = UrlForLibcurl(m_Url);

  DeleteFileW(m_FilePath.c_str());
  // A run that follows one with progress keeps the part files and resumes;
  // so may the first run, once its probe has judged the kept parts.
  if (m_LastPercent == 0.0 && !m_Kept) DeletePartFiles();

  const bool probed = !m_RealUrl.empty() && m_FileLength >= kMinUsableLength;
  if (!probed) {
    // Its connection goes on to fetch the first range.
    UniqueCurl probe = m_Session.Take();
    const bool usable = probe && Probe(probe.Get(), url);
    m_Session.Keep(std::move(probe));
    if (!usable) {
      Report(DL_CODE_FAIL, 0.0, DownloadText::kLibCurl);
      return;
    }
    CheckKeptParts();
    // Before a byte of any part is written: what they will hold.
    m_Record = ResumeRecord::FromProbe(m_Probed);
    const std::wstring recordPath = ResumeRecord::PathFor(m_FilePath);
    if (!m_Record || !m_Record->Save(recordPath)) DeleteFileW(recordPath.c_str());
  }
  m_PackageChanged = false;

  const std::vector<PartRange> ranges = SplitPackage(m_FileLength);
  for (size_t i = 0; i < ranges.size(); ++i) {
    auto part = std::make_unique<DownloadPartNode>();
    part->partPath = PartPath(static_cast<int>(i));
    int64_t present = std::max<int64_t>(FileSize(part->partPath), 0);
    const int64_t partLength = static_cast<int64_t>(ranges[i].last) - ranges[i].first + 1;
    if (present > partLength) {
      // Longer than its range: not a prefix of it, so nothing to resume.
      DeleteFileW(part->partPath.c_str());
      present = 0;
    }
    part->downloaded = present;
    part->writePos = static_cast<int32_t>(ranges[i].first + present);
    part->endPos = ranges[i].last;
    part->url = m_RealUrl;
    if (i == 0) {
      m_HeadDigest.Reset();
      // A kept part that cannot be read leaves the digest short; the join
      // then reads the part again.
      if (present > 0) m_HeadDigest.AppendFile(part->partPath);
      part->digest = &m_HeadDigest;
    }
    if (part->writePos > part->endPos) {
      part->state = kPartComplete;
    } else {
      part->state = kPartPending;
      part->file = Utils::OpenFile(part->partPath, L"ab+");
      if (!part->file) part->state = kPartFileUnopenable;
      // The first part to fetch takes the probe's handle and connection.
      if (part->file) part->curl = m_Session.Take();
    }
    m_Parts.push_back(std::move(part));
  }

  // Every part exists before the first part thread starts; the list stays
  // unchanged until the waiting thread clears it after all of them ended.
  for (auto& part : m_Parts) {
    if (part->state != kPartPending) continue;
    if (m_Workers.Stopping()) break;
    ++m_RunningParts;
    DownloadPartNode* node = part.get();
    if (!m_Workers.Threads().Launch([this, node] { FetchPart(node); })) {
      LOG_LINE(L"CMTCurlDownloader::Start_Down", L"no thread for part %s\r\n", node->partPath.c_str());
      node->file.Reset();
      PartEnded();
    }
    // The parts start together: a pause between them would only hold back
    // the later range, which then ends the run that much later.
  }
  // Without a thread of its own the run still ends, here on the worker.
  if (!m_Workers.Threads().Launch([this] { FinishRun(); })) FinishRun();
}

bool CMTCurlDownloader::Probe(CURL* handle, const std::string& url) {
  m_RealUrl.clear();
  m_Md5.clear();
  m_FileLength = 0;
  if (!InstallerConfig.CurlReady) return false;

  // Destruction ends a probe that waits on a slow server.
  m_Probed = ProbePackage(handle, url, true, &m_Workers.StopFlag());
  if (m_Probed.result != CURLE_OK) {
    LOG_LINE(L"CMTCurlDownloader::getRealDownloadUrl", L"error:%d:%s\r\n", m_Probed.result,
             CurlErrorText(m_Probed.result).c_str());
    return false;
  }
  if (!m_Probed.finalUrl.empty()) {
    m_RealUrl = m_Probed.finalUrl;
    LOG_LINE(L"CMTCurlDownloader::getRealDownloadUrl", L"Download File real url %S\r\n", m_RealUrl.c_str());
    m_Md5 = Utils::GetMd5FromUrl(m_RealUrl);
  }
  if (m_Probed.StatusWithin(399)) {
    // Offsets are 32-bit: a longer package is refused rather than truncated
    // to a length that would look usable.
    m_FileLength = m_Probed.length > INT32_MAX ? -1 : static_cast<int32_t>(m_Probed.length);
    LOG_LINE(L"CMTCurlDownloader::getRealDownloadUrl", L"Download File Length %I64d\r\n",
             static_cast<long long>(m_Probed.length));
  }
  return !m_RealUrl.empty() && m_FileLength >= kMinUsableLength;
}

void CMTCurlDownloader::FetchPart(DownloadPartNode* part) {
  // A part that throws ends unfinished; the join finds it short and the run
  // fails, as with any part that could not be fetched.
  try {
    RetryBudget budget;
    int32_t result = FetchPartOnce(part);
    // Another version of the package answers every further attempt alike.
    while (result != 0 && budget.Left() && !m_Workers.Stopping() && !m_PackageChanged) {
      budget.Charge(result);
      LOG_LINE(L"CMTCurlDownloader::downloadThreadFun", L"CurlDownLoader Code=%d\r\n", result);
      Sleep(kAttemptPauseMs);
      if (m_Workers.Stopping()) break;
      result = FetchPartOnce(part);
    }
  } catch (...) {
    LOG_LINE(L"CMTCurlDownloader::downloadThreadFun", L"the part ended by an exception\r\n");
  }
  part->file.Reset();
  PartEnded();
}

void CMTCurlDownloader::PartEnded() {
  std::lock_guard<std::mutex> hold(m_PartsLock);
  --m_RunningParts;
  m_PartsEnded.notify_all();
}

int32_t CMTCurlDownloader::FetchPartOnce(DownloadPartNode* part) {
  // A part already full (its server sent more than the range) needs no
  // request; asking for an empty range would only be refused.
  if (part->writePos > part->endPos) {
    part->file.Reset();
    part->state = kPartComplete;
    return 0;
  }
  CURL* curl = part->curl.Get();
  if (!curl) return CURLE_FAILED_INIT;

  char range[64];
  snprintf(range, sizeof(range), "%ld-%ld", static_cast<long>(part->writePos), static_cast<long>(part->endPos));
  // Bytes are only ever added to parts of the same version of the file.
  UniqueCurlSlist headers;
  bool listed = true;
  if (m_Record) listed = AppendHeader(headers, m_Record->IfRangeHeader().c_str());
  part->conditional = m_Record.has_value();
  part->packageChanged = &m_PackageChanged;
  TransferSetup setup(part->url, &CMTCurlDownloader::WritePart, part, &CMTCurlDownloader::OnProgress, this,
                      DownloadLimits::Current().partStallSeconds);
  setup.headers = headers.Get();
  setup.range = range;
  CURLcode result = listed ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  result = static_cast<CURLcode>(result | ApplyTransfer(curl, setup));
  if (result != CURLE_OK) return result;

  part->responseChecked = false;
  {
    PartFileSink sink(part->file.Get(), part->digest);
    part->sink = part->file ? &sink : nullptr;
    result = curl_easy_perform(curl);
    part->sink = nullptr;
    // An attempt that ended well has its part only once the last bytes are
    // on the disk. Bytes that never got there are asked for again by the
    // next attempt, which appends right after the last one that did.
    if (!sink.Finish() && result == CURLE_OK) result = CURLE_WRITE_ERROR;
    part->writePos -= static_cast<int32_t>(sink.Unwritten());
    part->downloaded -= sink.Unwritten();
  }
  // The write function stops a server that sends past the range; the part
  // then has every byte it asked for.
  if (result == CURLE_WRITE_ERROR && part->writePos > part->endPos) result = CURLE_OK;
  if (result != CURLE_OK) {
    LOG_LINE(L"CMTCurlDownloader::downloadExe", L"error:%d:%s\r\n", result, CurlErrorText(result).c_str());
  } else {
    LOG_LINE(L"CMTCurlDownloader::downloadExe", L"curl_easy_cleanup\r\n");
  }
  // The options point at this call's header list; the connection stays.
  curl_easy_reset(curl);
  if (result == CURLE_OK) part->file.Reset();
  part->state = result;
  return result;
}

size_t CMTCurlDownloader::WritePart(char* data, size_t size, size_t count, void* partPointer) {
  auto* part = static_cast<DownloadPartNode*>(partPointer);
  if (!part->sink || part->writePos > part->endPos) return 0;
  if (!part->responseChecked) {
    // A server that ignores the range answers 200 with the package from its
    // first byte; only part 0 at its very beginning may take that.
    long status = 0;
    curl_easy_getinfo(part->curl.Get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 206 && part->writePos != 0) {
      LOG_LINE(L"CMTCurlDownloader::partWriteCallback", L"range refused, status %ld\r\n", status);
      // To a conditional request, the whole file means it is another one.
      if (status == 200 && part->conditional && part->packageChanged) *part->packageChanged = true;
      return 0;
    }
    part->responseChecked = true;
  }
  const int64_t wanted = BytesWithinPart(part->writePos, part->endPos, static_cast<int64_t>(size * count));
  const size_t written = part->sink->Write(data, static_cast<size_t>(wanted)) ? static_cast<size_t>(wanted) : 0;
  part->writePos += static_cast<int32_t>(written);
  part->downloaded += static_cast<int64_t>(written);
  return written;
}

int CMTCurlDownloader::OnProgress(void* selfPointer, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* self = static_cast<CMTCurlDownloader*>(selfPointer);
  if (self->m_Workers.Stopping()) return 1;
  std::lock_guard<std::mutex> hold(self->m_ProgressLock);
  const int64_t now = static_cast<int64_t>(time(nullptr));
  if (now <= self->m_LastProgressTime) return 0;
  self->m_LastProgressTime = now;

  double percent = 0.0;
  if (self->m_FileLength >= kMinUsableLength) {
    for (const auto& part : self->m_Parts) {
      const int64_t downloaded = part->downloaded;
      if (downloaded > 0) percent += static_cast<double>(downloaded) * 100.0 / self->m_FileLength;
    }
    if (percent > 100.0) return 0;
  }
  if (percent - self->m_LastPercent >= 1.0) {
    self->m_LastPercent = percent;
    self->Report(DL_CODE_PROGRESS, percent / 100.0, L"");
  }
  return 0;
}

void CMTCurlDownloader::FinishRun() {
  {
    std::unique_lock<std::mutex> hold(m_PartsLock);
    m_PartsEnded.wait(hold, [this] { return m_RunningParts <= 0; });
  }
  if (m_Workers.Stopping()) {
    ClearParts();
    return;
  }

  int32_t firstError = 0;
  for (const auto& part : m_Parts) {
    if (part->state != kPartComplete) {
      firstError = part->state;
      break;
    }
  }
  if (firstError != 0) {
    ClearParts();
    if (m_PackageChanged) {
      // The next run probes the package anew and fetches it whole.
      LOG_LINE(L"CMTCurlDownloader::waitForFinishThreadFun", L"the package changed during the run\r\n");
      m_RealUrl.clear();
      m_LastPercent = 0.0;
    }
    // Without progress the part files are not worth resuming.
    if (m_LastPercent == 0.0) DeletePartFiles();
    RetryOnceOrFail(static_cast<double>(firstError));
    return;
  }

  m_LastPercent = 0.0;
  const size_t partCount = m_Parts.size();
  ClearParts();
  std::string digest;
  if (!joinParts(partCount, digest)) {
    LOG_LINE(L"CMTCurlDownloader::waitForFinishThreadFun", L"finish recv, join failed.\r\n");
    DeletePartFiles();
    RetryOnceOrFail(0.0);
    return;
  }
  const auto report = [this](int32_t code, double value, const wchar_t* text) { Report(code, value, text); };
  const DigestAction action = ReportDigestVerdict(CompareDigest(m_Md5, digest),
                                                  {DownloadText::kMtDigestMismatch, DownloadText::kMtDigestMissing}, report);
  if (action == DigestAction::Fail) {
    DeleteFileW(m_FilePath.c_str());
    LOG_LINE(L"CMTCurlDownloader::waitForFinishThreadFun", L"finish recv, the final url names no md5.\r\n");
    m_LastPercent = 0.0;
    Report(DL_CODE_FAIL, 0.0, DownloadText::kLibCurl);
    return;
  }
  if (action == DigestAction::RetryOnce) {
    DeleteFileW(m_FilePath.c_str());
    LOG_LINE(L"CMTCurlDownloader::waitForFinishThreadFun", L"%s",
             m_RetryOnce.Spent() ? L"finish recv, md5 chaek failed and retry failed.\r\n"
                                 : L"finish recv, md5 chaek failed retry once.\r\n");
    RetryOnceOrFail(0.0);
    return;
  }
  LOG_LINE(L"CMTCurlDownloader::waitForFinishThreadFun", L"finish recv\r\n");
  Report(DL_CODE_SUCCESS, 0.0, DownloadText::kLibCurl);
}

void CMTCurlDownloader::RetryOnceOrFail(double value) {
  const int32_t code = m_RetryOnce.NextCode();
  // After the final failure nothing is resumed any more.
  if (code == DL_CODE_FAIL) m_LastPercent = 0.0;
  Report(code, value, DownloadText::kLibCurl);
}

bool CMTCurlDownloader::joinParts(size_t partCount, std::string& digest) {
  bool joined = true;
  // The first part stays where it is; its bytes were hashed as they came.
  // A digest that does not cover exactly the part file (a part that could
  // not be read or written whole) is made again from the file; one that
  // still falls short makes the package be read again once joined.
  Md5Stream& stream = m_HeadDigest;
  if (stream.Bytes() != std::max<int64_t>(FileSize(PartPath(0)), 0)) {
    stream.Reset();
    stream.AppendFile(PartPath(0));
  }
  {
    Utils::ScopedFile first = Utils::OpenFile(PartPath(0), L"ab+");
    joined = first.IsValid();
    std::vector<char> block(kJoinBlockBytes);
    for (size_t i = 1; i < partCount; ++i) {
      const std::wstring path = PartPath(static_cast<int>(i));
      Utils::ScopedFile next = joined ? Utils::OpenFile(path, L"rb") : Utils::ScopedFile();
      joined = joined && next.IsValid();
      size_t read = 0;
      while (joined && (read = fread(block.data(), 1, block.size(), next.Get())) > 0) {
        joined = fwrite(block.data(), 1, read, first.Get()) == read;
        stream.Append(block.data(), read);
      }
      if (joined) joined = !ferror(next.Get());
      LOG_LINE(L"CMTCurlDownloader::waitForFinishThreadFun", L"partPath::%s\r\n", path.c_str());
    }
    // Closing flushes the last block: a failure there is a short file too.
    if (first && fclose(first.Release()) != 0) joined = false;
  }
  // A destination that cannot be replaced leaves no package behind.
  if (joined && !MoveFileW(PartPath(0).c_str(), m_FilePath.c_str())) joined = false;
  DeletePartFiles();
  if (joined) digest = StreamedOrFileMd5(stream, m_FilePath);
  return joined;
}
