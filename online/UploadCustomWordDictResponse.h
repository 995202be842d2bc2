// The reply of a dictionary upload: success, the server's message (also on success) and the review state of a later update of a passed dictionary.
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct UploadCustomWordDictResponse {
  bool suc = false;
  std::string msg;
  std::int32_t extraPassStatus = 0;
};

} // namespace qb
