// The item table's encoder: binary, Base64, LZW and the JSON literal.
#include "devserver/cloud/ItemTableEncoder.h"

#include "platform/base64/Base64.h"

#include <fmt/format.h>

#include <unordered_map>

namespace qb::devserver {

// Turns an item map into a JSON string literal in steps that feed each other: bytes, Base64 text,
// LZW codes, escaped ASCII. The binary is a count followed by id and amount pairs in ascending id
// order, each a little-endian 32-bit value, so n items take 4 + 8n bytes.
std::string ItemTableBinary(const std::map<std::int32_t, std::int32_t>& items) {
  std::string bytes;
  auto put = [&](std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
  };
  put(static_cast<std::int32_t>(items.size()));
  for (const auto& [id, amount] : items) {
    put(id);
    put(amount);
  }
  return bytes;
}

std::u16string LzwCompress(std::string_view text) {
  std::u16string codes;
  if (text.empty()) return codes;
  // (phrase code << 16 | next letter) -> code of the longer phrase
  std::unordered_map<std::uint64_t, std::uint32_t> table;
  // Codes below 256 are single bytes, so phrases are numbered from 256: "ababab" becomes 97, 98,
  // 256, 256.
  std::uint32_t next = 256;
  std::uint32_t phrase = static_cast<unsigned char>(text[0]);
  for (std::size_t i = 1; i < text.size(); ++i) {
    const std::uint32_t letter = static_cast<unsigned char>(text[i]);
    const std::uint64_t key = (std::uint64_t{phrase} << 16) | letter;
    if (const auto it = table.find(key); it != table.end()) {
      phrase = it->second;
      continue;
    }
    codes.push_back(static_cast<char16_t>(phrase));
    // A code must fit one 16-bit unit; once the numbers run out, the table stays as it is and
    // compression goes on with it.
    if (next <= 0xFFFF) table.emplace(key, next++);
    phrase = letter;
  }
  codes.push_back(static_cast<char16_t>(phrase));
  return codes;
}

std::string JsonStringLiteral(std::u16string_view units) {
  std::string literal = "\"";
  for (char16_t u : units) {
    if (u >= 0x20 && u < 0x7F && u != u'"' && u != u'\\') literal.push_back(static_cast<char>(u));
    else literal += fmt::format("\\u{:04x}", static_cast<unsigned>(u));
  }
  literal.push_back('"');
  return literal;
}

std::string EncodeItemTable(const std::map<std::int32_t, std::int32_t>& items) {
  return JsonStringLiteral(LzwCompress(base64::Encode(ItemTableBinary(items))));
}

} // namespace qb::devserver
