/*
 * Send encodes a batch with BuildUploadBody and posts it to the server URL through one
 * HttpRequest, made on the first call and kept for later ones. Each post sets the time-out, the
 * optional certificate file and a proxy asked anew. Any thrown error becomes a failed response,
 * and SetLastSendOk records every post's outcome.
 */
#include "collect/uploader.h"

#include <exception>
#include <memory>

#include "collect/batch_encoding.h"
#include "collect/diagnostics.h"
#include "collect/http_request.h"
#include "collect/protocol.h"
#include "collect/upload_status.h"

namespace beacon_analytics {

Uploader::Uploader(std::string serverUrl) : m_ServerUrl(std::move(serverUrl)) {}

Uploader::~Uploader() = default;

bool Uploader::Send(const std::string& batch) {
  std::string body;
  // A batch that cannot be encoded fails before any request, leaving the last-send state
  // untouched.
  if (!BuildUploadBody(batch, body)) return false;

  HttpResponse response;
  try {
    if (!m_Request) m_Request = std::make_unique<HttpRequest>("");
    HttpRequest& request = *m_Request;
    request.SetTimeoutSeconds(protocol::kUploadTimeoutSeconds);
    if (!m_CaFile.empty()) request.SetCaFile(m_CaFile);
    if (m_ProxyForUrl) {
      // A null answer clears the proxy and integrated authentication.
      const std::optional<UploadProxy> proxy = m_ProxyForUrl(m_ServerUrl);
      request.SetProxy(proxy ? std::optional<std::string>(proxy->url) : std::nullopt,
                       proxy && proxy->integratedAuth);
    }
    response = request.Post(m_ServerUrl, body, protocol::kUserAgent);
  } catch (const std::exception& e) {
    diagnostics::WriteErrorLine(e.what());
    response.status = -1;
    response.body = e.what();
  }

  // Only kHttpOk counts as accepted; any other status, including a redirect, is a failure.
  const bool ok = response.status == protocol::kHttpOk;
  if (!ok) {
    diagnostics::WriteDebugger(protocol::kDebugSendFailed);
    diagnostics::WriteErrorLine(protocol::kMsgSendFailed + response.body);
  }
  SetLastSendOk(ok);
  return ok;
}

}  // namespace beacon_analytics
