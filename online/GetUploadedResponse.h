// The reply of the my-uploads query: success and message (the dictionaries go to the store).
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct GetUploadedResponse {
  bool suc = false;
  std::string msg;
};

} // namespace qb
