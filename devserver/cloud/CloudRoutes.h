// The cloud side's extension point for HTTP routes: a route module is one function that adds its routes to the
// server, given what every route needs (the store, the session check and the error shape of the cloud wire).
// Modules are added with CloudBackend::AddRoutes before Start; each keeps its routes in its own file.
#pragma once

#include "devserver/cloud/PlayerStore.h"
#include "platform/json/Json.h"

#include <httplib.h>

#include <functional>
#include <string>
#include <string_view>

namespace qb::devserver {

struct CloudBackendOptions;

class CloudRouteContext {
public:
  virtual ~CloudRouteContext() = default;
  virtual httplib::Server& Server() = 0;
  virtual PlayerStore& Store() = 0;
  virtual const CloudBackendOptions& Options() const = 0;
  // The signed-in store user of a request (its bearer access token), or empty after answering 401.
  virtual std::string SignedIn(const httplib::Request& req, httplib::Response& res) = 0;
};

using CloudRouteModule = std::function<void(CloudRouteContext& context)>;

// A 200 (or other status) answer with a JSON body.
void ReplyJson(httplib::Response& res, int status, const json::Json& body);
// An error answer of the cloud wire: `status` with {"code":…,"message":…}.
void ReplyError(httplib::Response& res, int status, std::string_view code, std::string_view message);

} // namespace qb::devserver
