#include "platform/im/ImClient.h"

namespace qb::im {

std::string ResultName(std::int32_t code) {
  switch (code) {
  case kOk: return "Ok";
  case kInvalidParameter: return "InvalidParameter";
  case kNotInitialized: return "NotInitialized";
  case kNotLoggedIn: return "NotLoggedIn";
  case kTimedOut: return "TimedOut";
  case kServiceError: return "ServiceError";
  case kConnectionLost: return "ConnectionLost";
  case kAuthFailed: return "AuthFailed";
  default: return std::to_string(code);
  }
}

} // namespace qb::im
