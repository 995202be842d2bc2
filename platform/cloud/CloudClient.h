// The cloud-backend client the online layer calls: initialise, sign in with a ticket, read the signed-in user,
// refresh the access token and call cloud functions. Every operation is asynchronous: the network work runs on a
// worker and the main thread polls the returned Async once per frame.
// Failures: an Async faults when the backend could not be reached or answered nonsense (the fault text never holds
// a token); a refusal by the backend completes with an empty optional or a result carrying the error code.
#pragma once

#include "engine/core/Async.h"
#include "platform/cloud/CloudAuthState.h"
#include "platform/cloud/CloudFunctionResult.h"
#include "platform/cloud/CloudUser.h"
#include "platform/json/Json.h"

#include <optional>
#include <string>

namespace qb::cloud {

class CloudClient {
public:
  virtual ~CloudClient() = default;

  // Called once, before any other operation: the backend environment and the time-out of every request.
  virtual void Init(std::string envId, long timeoutMs) = 0;
  // The auth state, or none when the backend refuses the ticket. A success becomes the client's sign-in state.
  virtual Async<std::optional<CloudAuthState>> SignInWithTicket(std::string ticket) = 0;
  // The signed-in user, or none when there is no valid sign-in.
  virtual Async<std::optional<CloudUser>> GetUser() = 0;
  // New tokens for the current sign-in, or none when the backend refuses the refresh token.
  virtual Async<std::optional<CloudAuthState>> RefreshAccessToken() = 0;

  // Calls a function with its argument object sent as JSON text.
  Async<CloudFunctionResult> CallFunction(std::string name, const json::Json& argument);
  // Calls a function without an argument: nothing is sent.
  Async<CloudFunctionResult> CallFunction(std::string name) { return CallFunctionText(std::move(name), std::nullopt); }

protected:
  virtual Async<CloudFunctionResult> CallFunctionText(std::string name, std::optional<std::string> argumentJson) = 0;
};

} // namespace qb::cloud
