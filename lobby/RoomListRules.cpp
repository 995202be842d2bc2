// The room list's pure rules.
#include "lobby/RoomListRules.h"

#include "engine/core/Utf8.h"
#include "shell/Constants.h"

#include <algorithm>
#include <cctype>

namespace qb {

namespace {

// Decides, without any state of its own, what the lobby does with a clipboard text, a credit value
// or a page number; RoomListView acts on the answers. The page size here must equal
// RoomListView::PageRoomCount, or the page count and the cells drawn would disagree.
constexpr int kPageRoomCount = 6;

std::size_t FindIgnoringCase(std::string_view text, std::string_view what) {
  const auto it = std::search(text.begin(), text.end(), what.begin(), what.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

} // namespace

std::optional<std::string> ParseInvitation(std::string_view text) {
  if (utf8::Utf16Length(text) == 9) return std::string(text);
  const std::size_t open = FindIgnoringCase(text, "[@");
  const std::size_t close = FindIgnoringCase(text, "@]");
  // The last test keeps the unsigned subtraction below from wrapping: in "[@]" the marks share the
  // '@', giving open 0 and close 1, which is refused.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) return std::nullopt;
  const std::string_view between = text.substr(open + 2, close - open - 2);
  const std::size_t length = utf8::Utf16Length(between);
  if (length <= 4 || length > kMaxInvitedRoomId) return std::nullopt;
  return std::string(between);
}

GateVerdict CreditGate(GateAction action, int credit) {
  const int blockBelow =
      action == GateAction::RandomJoin ? Constants::MinCreditAllowRandomJoin : Constants::MinCreditAllowManullyJoin;
  const int offerBelow = action == GateAction::Join ? Constants::MinCreditAllowRandomJoin
                                                    : Constants::MinCreditInformUserToWatchAds;
  // With the header's limits, a credit of 60 blocks a random join but gives an offer for a join or
  // a creation.
  if (credit < blockBelow) return {GateVerdict::Kind::Block, blockBelow};
  if (credit < offerBelow) return {GateVerdict::Kind::Offer, blockBelow};
  return {GateVerdict::Kind::Pass, blockBelow};
}

bool NeedFetchOnNext(int page, std::size_t count) {
  // With 20 rooms held, page 1 gives 6 against 10 and does not fetch; page 2 gives 12 and does.
  return static_cast<std::size_t>(kPageRoomCount) * static_cast<std::size_t>(std::max(page, 0)) >= count / 2;
}

int PageCount(std::size_t count) {
  if (count == 0) return 1;
  // 12 rooms give 17 / 6 = 2 pages, and 13 give 18 / 6 = 3.
  return static_cast<int>((count + kPageRoomCount - 1) / kPageRoomCount);
}

} // namespace qb
