// The JSON form of a function's argument.
#include "platform/cloud/CloudClient.h"

#include <nlohmann/json.hpp>

namespace qb::cloud {

Async<CloudFunctionResult> CloudClient::CallFunction(std::string name, const json::Json& argument) {
  return CallFunctionText(std::move(name), json::Dump(argument));
}

} // namespace qb::cloud
