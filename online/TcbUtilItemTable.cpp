// The item-table decoder of TcbUtil: LZW over UTF-16 code units, Base64 into the reusable buffer, and the count
// and pairs. Kept apart from the sign-in so that the fuzz target builds it alone.
#include "online/TcbUtil.h"

#include "engine/core/Log.h"
#include "platform/base64/Base64.h"

namespace qb {

namespace {

constexpr std::size_t kStreamCapacity = 102400;

// The phrase of `code` written at the end of decodeSB (it has `length` letters).
void AppendPhrase(std::uint32_t code, std::uint32_t length) {
  auto& out = TcbUtil::decodeSB;
  out.resize(out.size() + length);
  std::size_t at = out.size() - 1;
  while (code >= 256) {
    const auto& entry = TcbUtil::decodeDict[code - 256];
    out[at--] = entry.last;
    code = entry.prefix;
  }
  out[at] = static_cast<char16_t>(code);
}

std::uint32_t LengthOf(std::uint32_t code) { return code < 256 ? 1 : TcbUtil::decodeDict[code - 256].length; }
char16_t FirstOf(std::uint32_t code) {
  return code < 256 ? static_cast<char16_t>(code) : TcbUtil::decodeDict[code - 256].first;
}

} // namespace

bool TcbUtil::OnDecodeRecvBinraryData(std::u16string_view text) {
  decodeDict.clear();
  decodeSB.clear();
  if (text.empty()) {
    log::Warning("item table: empty text");
    return false;
  }
  if (text[0] >= 256) {
    log::Warning("item table: bad LZW code {} at 0", static_cast<unsigned>(text[0]));
    return false;
  }
  decodeSB.push_back(text[0]);
  oldPhrase = text[0];
  for (std::size_t i = 1; i < text.size(); ++i) {
    const std::uint32_t u = text[i];
    const std::uint32_t next = 256 + static_cast<std::uint32_t>(decodeDict.size()); // N
    std::uint32_t length = 0;
    char16_t first = 0;
    bool defining = false; // the code being defined by this very step: the previous phrase and its first letter
    if (u < 256) {
      length = 1;
      first = static_cast<char16_t>(u);
    } else if (u < next) {
      length = decodeDict[u - 256].length;
      first = decodeDict[u - 256].first;
    } else if (u == next) {
      defining = true;
      length = LengthOf(oldPhrase) + 1;
      first = FirstOf(oldPhrase);
    } else {
      log::Warning("item table: bad LZW code {} at {}", u, i);
      decodeSB.clear();
      return false;
    }
    if (std::uint64_t{decodeSB.size()} + length > kMaxItemTextUnits) {
      log::Warning("item table: decompressed text over {} code units", kMaxItemTextUnits);
      decodeSB.clear();
      decodeSB.shrink_to_fit(); // do not keep what a hostile text made us allocate
      return false;
    }
    if (defining) {
      AppendPhrase(oldPhrase, length - 1);
      decodeSB.push_back(first);
    } else {
      AppendPhrase(u, length);
    }
    // Codes are 16-bit: entries past 0xFFFF could never be named, so the table stops growing there.
    if (next <= 0xFFFF)
      decodeDict.push_back({oldPhrase, first, FirstOf(oldPhrase), LengthOf(oldPhrase) + 1});
    oldPhrase = u;
  }
  return true;
}

bool TcbUtil::OnRecvBinraryData(std::u16string_view base64Text) {
  if (s2cStream.capacity() < kStreamCapacity) s2cStream.reserve(kStreamCapacity);
  s2cReader = LittleEndianReader();
  std::string ascii;
  ascii.reserve(base64Text.size());
  for (std::size_t i = 0; i < base64Text.size(); ++i) {
    if (base64Text[i] > 0x7F) {
      log::Warning("item table: invalid Base64 character at offset {}", i);
      s2cStream.clear();
      return false;
    }
    ascii.push_back(static_cast<char>(base64Text[i]));
  }
  std::string error;
  if (!base64::Decode(ascii, s2cStream, error)) {
    log::Warning("item table: {}", error);
    return false;
  }
  s2cReader = LittleEndianReader(s2cStream);
  return true;
}

bool TcbUtil::ParseItems(LittleEndianReader& reader, std::map<std::int32_t, std::int32_t>& items) {
  items.clear();
  std::int32_t count = 0;
  if (!reader.ReadInt32(count)) {
    log::Warning("item table: no count");
    return false;
  }
  if (count <= 0) return true;
  if (std::uint64_t(count) * 8 > reader.Remaining()) {
    log::Warning("item table: count {} larger than the {} bytes present can hold", count, reader.Remaining());
    return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t id = 0;
    std::int32_t amount = 0;
    reader.ReadInt32(id);
    reader.ReadInt32(amount);
    items.emplace(id, amount); // keeps the first pair of a repeated id
  }
  return true;
}

bool TcbUtil::DecodeItemTable(std::u16string_view text, std::map<std::int32_t, std::int32_t>& items) {
  items.clear();
  if (OnDecodeRecvBinraryData(text) && OnRecvBinraryData(decodeSB) && ParseItems(s2cReader, items)) return true;
  items.clear();
  return false;
}

} // namespace qb
