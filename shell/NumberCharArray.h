// One number formatted right-aligned into a reused character buffer, so labels that change often make no strings.
// Characters are UTF-8 bytes; every character written is ASCII except the infinity sign and a caller's symbol.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qb {

class NumberCharArray {
public:
  // One entry of the unit-suffix table: numbers of at least `power` are divided by it and get `fix`.
  struct EndFix {
    float power;
    std::string_view fix;
    int add; // the decimal exponent; 0 for the two entries that write no suffix
  };

  // Rounding offsets 0.5 x 10^-p for p = 0 to 9.
  static const float k_Power[10];
  // 1, K, M, B, T, P, E, Z, Y, O, N, D, U, then positive infinity ("∞").
  static const EndFix globalEndFixes[14];

  explicit NumberCharArray(int numberCount);

  // The integer's decimal text, "," every three digits when `comma`; the most negative value prints in full.
  void Set(int number, bool comma) {
    Reserve(14);
    startIndex_ = WriteInteger(static_cast<int>(array_.size()), Magnitude(number), number < 0, comma);
  }
  // The same, preceded by `symbol` and one space.
  void Set(int number, bool comma, char32_t symbol);
  // A float's text with `precision` decimals (at most 8), rounded half up at the last one. Any non-null `endFixes`
  // switches on the suffix table (globalEndFixes): 1,234,567 becomes 1.23M. Without it, numbers above 10,000,000
  // show their leading digits followed by zeros. Infinity is "∞" or "-∞"; NaN is "NaN".
  void SetFloat(float number, bool comma, int precision, const EndFix* endFixes);
  // number x 100 with `precision` decimals, then " %": 0.123 with one decimal is "12.3 %". A percentage beyond
  // the 32-bit range is written "∞ %" (with "-" when negative); NaN as "NaN %".
  void SetPercentage(float number, bool comma, int precision);

  // The integer text of Set (with "-" when `negative`, "," every three digits when `comma`): its length, and the
  // text written right to left so that it ends just before `end`, giving its first character. Callers that compose
  // into a buffer of their own (the string builder) write it in place with these.
  static int IntegerLength(std::uint32_t magnitude, bool negative, bool comma) {
    static constexpr std::uint32_t kPowers[] = {10,      100,      1000,      10000,     100000,
                                                1000000, 10000000, 100000000, 1000000000};
    int digits = 1;
    for (const std::uint32_t power : kPowers) digits += magnitude >= power ? 1 : 0;
    return digits + (comma ? (digits - 1) / 3 : 0) + (negative ? 1 : 0);
  }
  static char* WriteIntegerBefore(char* end, std::uint32_t magnitude, bool negative, bool comma) {
    // Two digits at a time from a table; with separators, three-digit groups.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    char* out = end;
    const auto writePairs = [&](std::uint32_t value) { // value without leading zeros
      while (value >= 100) {
        const std::uint32_t pair = value % 100 * 2;
        value /= 100;
        *--out = kPairs[pair + 1];
        *--out = kPairs[pair];
      }
      if (value >= 10) {
        *--out = kPairs[value * 2 + 1];
        *--out = kPairs[value * 2];
      } else {
        *--out = static_cast<char>('0' + value);
      }
    };
    if (comma) {
      while (magnitude >= 1000) {
        const std::uint32_t group = magnitude % 1000;
        magnitude /= 1000;
        const std::uint32_t pair = group % 100 * 2;
        *--out = kPairs[pair + 1];
        *--out = kPairs[pair];
        *--out = static_cast<char>('0' + group / 100);
        *--out = ',';
      }
    }
    writePairs(magnitude);
    if (negative) *--out = '-';
    return out;
  }
  static std::uint32_t Magnitude(int number) {
    return number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
  }

  int Length() const { return static_cast<int>(array_.size()) - startIndex_; }
  const char* Array() const { return array_.data(); }
  int StartIndex() const { return startIndex_; }
  std::string_view View() const { return {array_.data() + startIndex_, static_cast<std::size_t>(Length())}; }

private:
  // Makes room for `needed` characters, keeping the current text right-aligned.
  void Reserve(int needed) {
    if (needed > static_cast<int>(array_.size())) Grow(needed);
  }
  void Grow(int needed);
  // Writes right to left before `pos`; returns the new first position.
  int Write(int pos, std::string_view text);
  int WriteInteger(int pos, std::uint32_t magnitude, bool negative, bool comma) {
    return static_cast<int>(WriteIntegerBefore(array_.data() + pos, magnitude, negative, comma) - array_.data());
  }
  int WriteDecimals(int pos, double value, int precision);

  std::vector<char> array_;
  int startIndex_;
};

} // namespace qb
