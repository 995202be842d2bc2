// Requests and replies of the cloud wire. Replies are parsed on the HTTP worker and settle the caller's Async there.
#include "platform/cloud/HttpCloudClient.h"

#include <nlohmann/json.hpp>

namespace qb::cloud {

namespace {

// Turns each client operation into one HTTP request and its reply into a settled Async. Request
// puts the environment, time-out and current access token on every request, so Init has to come
// first, and calls carry a token only once a sign-in has finished. Ticket sign-in and refresh
// share Authenticate, whose reply callback replaces the stored tokens. That callback co-owns the
// Session, whose mutex guards the fields used from both threads.
constexpr char kPrefix[] = "/cloud/v1";

// The name is pasted unescaped into the request path, so '/', '?' or '%' must not get through; 1
// to 64 ASCII letters, digits and underscores do.
bool ValidFunctionName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A string member of a parsed reply, or empty.
std::string Text(const json::Json& object, const char* key) {
  // Valid JSON need not be an object. An array reads as empty text here, which Authenticate turns
  // into a fault and CallFunctionText into an "HTTP_" code.
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Names the transport error or the status but never the body, because a reply may hold tokens.
std::string Describe(const http::HttpResponse& response) {
  if (response.TransportFailed()) return "cloud request failed: " + response.transportError;
  return "unexpected cloud reply (HTTP " + std::to_string(response.status) + ")";
}

} // namespace

HttpCloudClient::HttpCloudClient(std::string baseAddress)
    : baseAddress_(std::move(baseAddress)), session_(std::make_shared<Session>()) {}

void HttpCloudClient::Init(std::string envId, long timeoutMs) {
  std::lock_guard lock(session_->mutex);
  session_->envId = std::move(envId);
  session_->timeoutMs = timeoutMs;
}

// Takes the session mutex itself, so a caller must not hold it: std::mutex is not recursive and
// the call would deadlock.
http::HttpRequest HttpCloudClient::Request(std::string method, std::string path) const {
  http::HttpRequest request;
  request.method = std::move(method);
  request.url = baseAddress_ + kPrefix + path;
  std::lock_guard lock(session_->mutex);
  request.timeoutMs = session_->timeoutMs;
  request.headers.emplace_back("X-Cloud-Env", session_->envId);
  // Before the first sign-in there is no token, and the header is left out rather than sent as a
  // bare "Bearer ".
  if (!session_->auth.accessToken.empty())
    request.headers.emplace_back("Authorization", "Bearer " + session_->auth.accessToken);
  return request;
}

// A 401 or 403 means refused and completes with none; any other status but 200, an unreadable body
// or a missing access token faults. Only a full success touches the stored tokens, so a failed
// refresh keeps the old ones.
Async<std::optional<CloudAuthState>> HttpCloudClient::Authenticate(std::string path, std::string bodyJson) {
  http::HttpRequest request = Request("POST", std::move(path));
  request.body = std::move(bodyJson);
  request.contentType = "application/json";
  // The callback runs after this function has returned, so it shares ownership of the promise.
  auto promise = std::make_shared<Promise<std::optional<CloudAuthState>>>();
  auto result = promise->GetAsync();
  std::string error;
  const bool started = http_.Send(
      std::move(request),
      [promise, session = session_](http::HttpResponse response) {
        if (response.status == 401 || response.status == 403) {
          promise->SetResult(std::nullopt);
          return;
        }
        json::Json reply;
        std::string parseError;
        if (response.status != 200 || !json::Parse(response.body, reply, parseError)) {
          promise->SetFault(Describe(response));
          return;
        }
        CloudAuthState auth{Text(reply, "accessToken"), Text(reply, "refreshToken"), Text(reply, "authType")};
        if (auth.accessToken.empty()) {
          promise->SetFault("cloud sign-in reply without an access token");
          return;
        }
        {
          std::lock_guard lock(session->mutex);
          session->auth = auth;
        }
        // Settled only after the tokens are stored and the lock is released: whoever sees this
        // result can send a request at once and it carries the new token.
        promise->SetResult(std::move(auth));
      },
      error);
  if (!started) return MakeFaultedAsync<std::optional<CloudAuthState>>(error);
  return result;
}

Async<std::optional<CloudAuthState>> HttpCloudClient::SignInWithTicket(std::string ticket) {
  json::Json body = json::Json::object();
  body["ticket"] = std::move(ticket);
  return Authenticate("/auth/ticket", json::Dump(body));
}

Async<std::optional<CloudAuthState>> HttpCloudClient::RefreshAccessToken() {
  json::Json body = json::Json::object();
  {
    // The lock covers only the check and the copy; Authenticate locks the same mutex again through
    // Request.
    std::lock_guard lock(session_->mutex);
    if (session_->auth.refreshToken.empty()) return MakeCompletedAsync(std::optional<CloudAuthState>());
    body["refreshToken"] = session_->auth.refreshToken;
  }
  return Authenticate("/auth/refresh", json::Dump(body));
}

Async<std::optional<CloudUser>> HttpCloudClient::GetUser() {
  {
    // Without an access token the answer is already known, so no request is sent. The scope ends
    // the lock before Request takes it.
    std::lock_guard lock(session_->mutex);
    if (session_->auth.accessToken.empty()) return MakeCompletedAsync(std::optional<CloudUser>());
  }
  auto promise = std::make_shared<Promise<std::optional<CloudUser>>>();
  auto result = promise->GetAsync();
  std::string error;
  const bool started = http_.Send(
      Request("GET", "/user"),
      [promise](http::HttpResponse response) {
        if (response.status == 401 || response.status == 403) {
          promise->SetResult(std::nullopt);
          return;
        }
        json::Json reply;
        std::string parseError;
        if (response.status != 200 || !json::Parse(response.body, reply, parseError) || !reply.is_object()) {
          promise->SetFault(Describe(response));
          return;
        }
        CloudUser user;
        const auto uuid = reply.find("uuid");
        // A missing or non-string uuid stays none, which callers can tell from an empty one; the
        // user is still returned.
        if (uuid != reply.end() && uuid->is_string()) user.uuid = uuid->get<std::string>();
        user.authType = Text(reply, "authType");
        promise->SetResult(std::move(user));
      },
      error);
  if (!started) return MakeFaultedAsync<std::optional<CloudUser>>(error);
  return result;
}

Async<CloudFunctionResult> HttpCloudClient::CallFunctionText(std::string name,
                                                             std::optional<std::string> argumentJson) {
  if (!ValidFunctionName(name)) return MakeFaultedAsync<CloudFunctionResult>("invalid cloud function name");
  http::HttpRequest request = Request("POST", "/functions/" + name);
  // With no argument both body and content type stay empty, which is different from sending an
  // empty JSON object.
  if (argumentJson) {
    request.body = std::move(*argumentJson);
    request.contentType = "application/json";
  }
  auto promise = std::make_shared<Promise<CloudFunctionResult>>();
  auto result = promise->GetAsync();
  std::string error;
  const bool started = http_.Send(
      std::move(request),
      [promise](http::HttpResponse response) {
        // Only a transport failure faults here. Any HTTP status, 401 included, completes with a
        // result so the caller can read the error code.
        if (response.TransportFailed()) {
          promise->SetFault(Describe(response));
          return;
        }
        CloudFunctionResult outcome;
        if (response.status == 200) {
          // Passed on unparsed, so a 200 with an empty or malformed body still counts as success.
          outcome.json = std::move(response.body);
          promise->SetResult(std::move(outcome));
          return;
        }
        json::Json reply;
        std::string parseError;
        if (json::Parse(response.body, reply, parseError)) {
          outcome.code = Text(reply, "code");
          outcome.message = Text(reply, "message");
        }
        // Ok() tests for an empty code, so a failure must always have one: a 503 with an HTML body
        // becomes "HTTP_503".
        if (outcome.code.empty()) outcome.code = "HTTP_" + std::to_string(response.status);
        promise->SetResult(std::move(outcome));
      },
      error);
  if (!started) return MakeFaultedAsync<CloudFunctionResult>(error);
  return result;
}

} // namespace qb::cloud
