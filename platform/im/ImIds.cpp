#include "platform/im/ImIds.h"

namespace qb::im {

namespace {

bool IsPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

} // namespace

std::string LocalpartFromUserId(std::string_view userId) {
  if (userId.empty() || userId.size() > kMaxUserIdBytes) return {};
  bool plain = true;
  for (char c : userId) plain = plain && IsPlain(c);
  // A leading or trailing dot, or two in a row, is not a valid local part: such ids are written in hex too.
  if (plain && (userId.front() == '.' || userId.back() == '.' || userId.find("..") != std::string_view::npos))
    plain = false;
  if (plain) return std::string(userId);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(1 + userId.size() * 2);
  out.push_back('~');
  for (unsigned char c : userId) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::optional<std::string> UserIdFromLocalpart(std::string_view localpart) {
  if (localpart.empty()) return std::nullopt;
  if (localpart.front() != '~') {
    for (char c : localpart)
      if (!IsPlain(c)) return std::nullopt;
    return std::string(localpart);
  }
  const std::string_view hex = localpart.substr(1);
  if (hex.empty() || hex.size() % 2 != 0 || hex.size() / 2 > kMaxUserIdBytes) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  // Only the form LocalpartFromUserId writes is accepted, so every account has exactly one id.
  if (LocalpartFromUserId(out) != localpart) return std::nullopt;
  return out;
}

} // namespace qb::im
