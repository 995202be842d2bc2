// The reply of the dictionary search: success and message. The two names are carried but no reply fills them.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct SearchWDResponse {
  bool suc = false;
  std::string msg;
  std::string wdName;
  std::string tpName;
};

} // namespace qb
