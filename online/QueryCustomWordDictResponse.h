// The reply of the shared-dictionary page query: success and message (the dictionaries go to the store).
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct QueryCustomWordDictResponse {
  bool suc = false;
  std::string msg;
};

} // namespace qb
