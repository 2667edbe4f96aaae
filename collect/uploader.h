#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace beacon_analytics {

// The proxy of one upload: `url` empty means no proxy, anything else is a
// libcurl proxy URL ("http://host:port"); `integratedAuth` lets the proxy
// ask for the logged-on user's own credentials (only for a proxy the user's
// settings name explicitly).
struct UploadProxy {
  std::string url;
  bool integratedAuth = false;
};

// The proxy of one upload to `url`, asked on the flushing thread before each
// upload: null leaves libcurl's own choice. The caller that wires the core
// knows the user's settings; this layer does not.
using ProxyForUrl = std::function<std::optional<UploadProxy>(const std::string& url)>;

// Sends one batch text ("[" + records + "]"); true when it was accepted.
// Called by the record store on the flushing thread with no queue lock held.
class BatchSender {
 public:
  virtual ~BatchSender() = default;
  virtual bool Send(const std::string& batch) = 0;
};

// Posts a batch, compressed and encoded as the form field "data_list", to the
// collection server URL given at start-up, with a 3-second time-out. Every
// attempt that reaches the network updates lastSendOk(). One request handle
// serves every batch, so the batches of a flush (and later flushes, while the
// server keeps it open) go over one connection. Send is called by one flush
// at a time (the record store's flush lock).
class HttpRequest;

class Uploader : public BatchSender {
 public:
  explicit Uploader(std::string serverUrl);
  ~Uploader() override;

  // Trusted certificates in place of the system store (tests with their own
  // certificate authority use it; the product does not).
  void SetCaFile(std::string caFile) { m_CaFile = std::move(caFile); }
  void SetProxyForUrl(ProxyForUrl proxyForUrl) { m_ProxyForUrl = std::move(proxyForUrl); }

  bool Send(const std::string& batch) override;

 private:
  std::string m_ServerUrl;
  std::string m_CaFile;
  ProxyForUrl m_ProxyForUrl;
  // Made by the first Send; keeps its connection between batches.
  std::unique_ptr<HttpRequest> m_Request;
};

}  // namespace beacon_analytics
