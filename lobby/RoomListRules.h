// The room list's pure rules: the invitation read from a clipboard text, the activity-credit gates, the early
// fetch of the next batch, and the page count.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The room number an invitation text holds: a text of exactly 9 characters is itself the number; otherwise the
// text between the first "[@" and the first "@]" (found ignoring case), when more than 4 characters lie between
// them. A number longer than kMaxInvitedRoomId characters is no number.
std::optional<std::string> ParseInvitation(std::string_view text);
inline constexpr std::size_t kMaxInvitedRoomId = 32;

enum class GateAction { Join, Create, RandomJoin };

struct GateVerdict {
  enum class Kind { Pass, Offer, Block };
  Kind kind = Kind::Pass;
  int limit = 0; // the credit below which the action is blocked
};

// Join: blocked below 50, offer from 50 to 74. Create: blocked below 50, offer from 50 to 79. Random join: blocked
// below 75, offer from 75 to 79.
GateVerdict CreditGate(GateAction action, int credit);

// Whether moving to `page` (counted from 0) fetches the next batch: when it reaches the second half of the rooms
// held (6 × page ≥ count / 2, integer division).
bool NeedFetchOnNext(int page, std::size_t count);

// 1 for an empty list, else the count divided by 6, rounded up.
int PageCount(std::size_t count);

} // namespace qb
