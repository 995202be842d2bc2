// What a retryable operation shows its failure through: the handler shows the error and reports the player's answer
// in an OutResult once the returned routine ends. Error code kNoErrorCode means "no code": the message is shown;
// any other code is shown through the error-code table and the message is not.
#pragma once

#include "engine/routine/Task.h"
#include "shell/ErrorConsequence.h"
#include "shell/OutResult.h"

#include <cstdint>
#include <limits>
#include <string>

namespace qb {

class IErrorHandler {
public:
  static constexpr std::int32_t kNoErrorCode = std::numeric_limits<std::int32_t>::min();

  virtual ~IErrorHandler() = default;
  // Whether the handler can show errors now.
  virtual bool IsValid() = 0;
  // Ends when the player has closed the dialog. `outResult` (may be null) must outlive the routine.
  virtual Routine DisplayErrorToUser(std::int32_t errCode, std::string message, ErrorConsequence consequence,
                                     OutResult* outResult = nullptr) = 0;
};

} // namespace qb
