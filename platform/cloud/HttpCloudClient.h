// The cloud-backend client over HTTP and JSON (the wire is described in docs/cloud-wire.md). It keeps the sign-in
// tokens in memory only and sends the access token as a bearer token; nothing of a request reaches the log.
#pragma once

#include "platform/cloud/CloudClient.h"
#include "platform/http/HttpClient.h"

#include <memory>
#include <mutex>
#include <string>

namespace qb::cloud {

class HttpCloudClient final : public CloudClient {
public:
  // `baseAddress`: scheme and host (and port), no trailing slash, e.g. "http://127.0.0.1:8998".
  explicit HttpCloudClient(std::string baseAddress);

  void Init(std::string envId, long timeoutMs) override;
  Async<std::optional<CloudAuthState>> SignInWithTicket(std::string ticket) override;
  Async<std::optional<CloudUser>> GetUser() override;
  Async<std::optional<CloudAuthState>> RefreshAccessToken() override;

protected:
  Async<CloudFunctionResult> CallFunctionText(std::string name, std::optional<std::string> argumentJson) override;

private:
  struct Session {
    std::mutex mutex; // the worker writes the tokens, the main thread reads them
    std::string envId;
    long timeoutMs = 60000;
    CloudAuthState auth;
  };

  http::HttpRequest Request(std::string method, std::string path) const;
  Async<std::optional<CloudAuthState>> Authenticate(std::string path, std::string bodyJson);

  std::string baseAddress_;
  std::shared_ptr<Session> session_;
  http::HttpClient http_; // last: destroyed first, so no callback outlives the session
};

} // namespace qb::cloud
