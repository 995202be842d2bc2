// Right-aligned integer, float and percentage texts in a reused buffer.
#include "shell/NumberCharArray.h"

#include "engine/core/Utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qb {
namespace {

// Numbers are written from the buffer's end towards its front: suffix first, then decimals,
// integer digits and sign, each step passing on the first position it filled. The last such
// position becomes startIndex_. Room must be reserved before a position is taken, because growing
// moves the end.
constexpr std::string_view kInfinity = "\xE2\x88\x9E"; // ∞

} // namespace

const float NumberCharArray::k_Power[10] = {0.5f, 0.05f, 0.005f, 0.0005f, 5e-5f, 5e-6f, 5e-7f, 5e-8f, 5e-9f, 5e-10f};

const NumberCharArray::EndFix NumberCharArray::globalEndFixes[14] = {
    {1.0f, "", 0},    {1e3f, "K", 3},   {1e6f, "M", 6},   {1e9f, "B", 9},   {1e12f, "T", 12},
    {1e15f, "P", 15}, {1e18f, "E", 18}, {1e21f, "Z", 21}, {1e24f, "Y", 24}, {1e27f, "O", 27},
    {1e30f, "N", 30}, {1e33f, "D", 33}, {1e36f, "U", 36}, {std::numeric_limits<float>::infinity(), kInfinity, 0}};

NumberCharArray::NumberCharArray(int numberCount)
    : array_(static_cast<std::size_t>(std::max(numberCount, 1))), startIndex_(static_cast<int>(array_.size()) - 1) {}

void NumberCharArray::Grow(int needed) {
  const int old = static_cast<int>(array_.size());
  const int length = std::max(old * 2, needed);
  const int growth = length - old;
  // New room goes in front and startIndex_ shifts equally, so the text keeps its distance from the
  // end.
  array_.insert(array_.begin(), static_cast<std::size_t>(growth), '\0');
  startIndex_ += growth;
}

int NumberCharArray::Write(int pos, std::string_view text) {
  pos -= static_cast<int>(text.size());
  std::copy(text.begin(), text.end(), array_.begin() + pos);
  return pos;
}

int NumberCharArray::WriteDecimals(int pos, double value, int precision) {
  double fraction = value - std::floor(value);
  const int first = pos - precision;
  for (int i = 0; i < precision; ++i) {
    fraction *= 10;
    // Digits are cut, as callers have already added the rounding offset; the cap keeps a product
    // that reaches 10 to one character.
    const int digit = std::min(static_cast<int>(fraction), 9);
    fraction -= digit;
    array_[first + i] = static_cast<char>('0' + digit);
  }
  pos = first;
  array_[--pos] = '.';
  return pos;
}

void NumberCharArray::Set(int number, bool comma, char32_t symbol) {
  // The inner Set reserves only 14, the length of -2,147,483,648; the space and a symbol of up to
  // four bytes need five more in front.
  Reserve(14 + 5);
  Set(number, comma);
  char encoded[4];
  const std::size_t length = utf8::Encode(symbol, encoded);
  startIndex_ = Write(Write(startIndex_, " "), std::string_view(encoded, length));
}

void NumberCharArray::SetFloat(float number, bool comma, int precision, const EndFix* endFixes) {
  if (std::isinf(number)) {
    Reserve(4);
    int pos = Write(static_cast<int>(array_.size()), kInfinity);
    if (number < 0) pos = Write(pos, "-");
    startIndex_ = pos;
    return;
  }
  if (std::isnan(number)) {
    Reserve(3);
    startIndex_ = Write(static_cast<int>(array_.size()), "NaN");
    return;
  }
  int p = std::clamp(precision, 0, 8);
  Reserve(p + 120);
  int pos = static_cast<int>(array_.size());
  // The value is held in double: the tables are float32 values, widened, and float32 steps would round the
  // digits that the examples show (12,345,678,901 gives 12,345,679,000.00).
  double d = std::fabs(static_cast<double>(number));
  if (endFixes) {
    // For 1,234,567 the scan stops at B and uses M before it, leaving 1.234567; the infinite last
    // entry stops it for any finite value.
    int j = 1;
    while (j < 14 && !(static_cast<double>(globalEndFixes[j].power) > d)) ++j;
    const EndFix& entry = globalEndFixes[j - 1];
    d /= static_cast<double>(entry.power);
    if (entry.add > 0) pos = Write(pos, entry.fix);
  } else if (d > 10'000'000.0) {
    int n = 0;
    while (d > 10'000'000.0) {
      d /= 10;
      ++n;
    }
    // Multiplies back so that the dropped digits form whole groups of three: 12,345,678,901 is
    // divided four times and multiplied once, keeping 12,345,679 after rounding and one group of
    // zeros.
    for (int i = 0; i < n % 3; ++i) d *= 10;
    const int k = n - n % 3;
    if (k > 0) {
      if (p >= 1) {
        for (int i = 0; i < p; ++i) array_[--pos] = '0';
        array_[--pos] = '.';
        p = 0;
      }
      for (int i = 0; i < k / 3; ++i) pos = Write(pos, comma ? ",000" : "000");
    }
  }
  // Both parts are read from this sum, so a carry reaches the integer: 9.996 with two decimals
  // becomes 10.001 and prints 10.00.
  d += static_cast<double>(k_Power[p]);
  if (p >= 1) pos = WriteDecimals(pos, d, p);
  pos = WriteInteger(pos, static_cast<std::uint32_t>(d), false, comma);
  if (number < 0) array_[--pos] = '-';
  startIndex_ = pos;
}

void NumberCharArray::SetPercentage(float number, bool comma, int precision) {
  const int p = std::clamp(precision, 0, 8);
  // Besides the decimals: two for the suffix, one for the point, 13 for 2,147,483,647 with
  // separators and one for the sign.
  Reserve(p + 17);
  int pos = Write(static_cast<int>(array_.size()), " %");
  const float v = number * 100.0f;
  if (std::isnan(v)) {
    startIndex_ = Write(pos, "NaN");
    return;
  }
  const double d = std::fabs(static_cast<double>(v)) + static_cast<double>(k_Power[p]);
  if (d >= 2147483648.0) { // beyond the integer text: no undefined conversion
    pos = Write(pos, kInfinity);
  } else {
    if (p >= 1) pos = WriteDecimals(pos, d, p);
    pos = WriteInteger(pos, static_cast<std::uint32_t>(d), false, comma);
  }
  if (v < 0) array_[--pos] = '-';
  startIndex_ = pos;
}

} // namespace qb
