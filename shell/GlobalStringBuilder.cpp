// The static builder stack, its appends and the hand-over.
#include "shell/GlobalStringBuilder.h"

#include "engine/core/Utf8.h"

#include <algorithm>
#include <charconv>

namespace qb {
namespace {

// The number formatter of the float appends, reused.
NumberCharArray g_charArray{64};

// Makes the stack with its first builder; a function, because a unique_ptr cannot be copied out of
// an initialiser list. The strings are held by pointer so that their addresses survive growth of
// the vector, which the raw pointer current_ relies on.
std::vector<std::unique_ptr<std::string>> FirstLevel() {
  std::vector<std::unique_ptr<std::string>> levels;
  levels.push_back(std::make_unique<std::string>());
  return levels;
}

template <class T> void AppendDecimal(T value) {
  // A 64-bit integer takes at most 20 characters, sign included, and the shortest form of a float
  // takes fewer. to_chars writes no terminator, so the end pointer marks the length.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  GlobalStringBuilder::sb().append(buffer, end);
}

int DecimalWidth(int value) {
  char buffer[16];
  return static_cast<int>(std::to_chars(buffer, buffer + sizeof buffer, value).ptr - buffer);
}

// Byte offset of UTF-16 position `units` in `text`, or npos when the text is shorter.
std::size_t ByteOffsetOfUnits(std::string_view text, int units) {
  std::size_t pos = 0;
  int counted = 0;
  while (counted < units) {
    if (pos >= text.size()) return std::string_view::npos;
    const char32_t cp = utf8::DecodeNext(text, pos);
    // Characters above 0xFFFF count as two units. A position inside such a pair gives the offset
    // behind it: with a 4-byte character first, positions 1 and 2 both return 4.
    counted += cp > 0xFFFF ? 2 : 1;
  }
  return pos;
}

} // namespace

// Made once at start-up and kept for the whole process; plain objects, so that every call skips a guard.
std::vector<std::unique_ptr<std::string>> GlobalStringBuilder::levels_ = FirstLevel();
// Must stay below levels_, since these statics are initialised in the order of their definitions.
std::string* GlobalStringBuilder::current_ = GlobalStringBuilder::levels_.front().get();
int GlobalStringBuilder::currentIndex_ = -1;
std::string_view GlobalStringBuilder::handedOver_;

std::string* GlobalStringBuilder::AddLevel() {
  // Levels open one at a time, so the level just opened is the next one to make.
  levels_.push_back(std::make_unique<std::string>());
  return levels_.back().get();
}

int GlobalStringBuilder::Length() { return static_cast<int>(utf8::Utf16Length(sb())); }

// Drops `count` UTF-16 units from the end. The comparison with the length comes first, so the
// later subtraction cannot go negative before its cast to an unsigned type.
void GlobalStringBuilder::RemoveChar(int count) {
  std::string& b = sb();
  const int length = Length();
  if (count >= length) {
    b.clear();
    return;
  }
  if (count <= 0) return;
  const std::size_t keep = utf8::Utf16PrefixBytes(b, static_cast<std::size_t>(length - count));
  b.resize(keep);
}

void GlobalStringBuilder::Append(char32_t c) { utf8::Append(sb(), c); }
void GlobalStringBuilder::Append(std::string_view text) { sb().append(text); }
void GlobalStringBuilder::Append(int value) { AppendDecimal(value); }
void GlobalStringBuilder::Append(std::int64_t value) { AppendDecimal(value); }
void GlobalStringBuilder::Append(std::uint32_t value) { AppendDecimal(value); }
void GlobalStringBuilder::Append(std::uint64_t value) { AppendDecimal(value); }
void GlobalStringBuilder::Append(bool value) { Append(value ? std::string_view("True") : std::string_view("False")); }
void GlobalStringBuilder::Append(float value) { AppendDecimal(value); }

void GlobalStringBuilder::Append(char32_t c, int spacing) {
  std::string& b = sb();
  // Negative spacing counts as none; cast directly, it would become a huge length.
  b.append(static_cast<std::size_t>(std::max(spacing, 0)), ' ');
  Append(c);
  b.append(static_cast<std::size_t>(std::max(spacing, 0)), ' ');
}

void GlobalStringBuilder::Append(int value, bool comma, char32_t prefix) {
  Append(prefix);
  sb().push_back(' ');
  Append(value, comma);
}

void GlobalStringBuilder::Append(const NumberCharArray& number) { sb().append(number.View()); }

void GlobalStringBuilder::Append(float value, bool comma, int precision, bool percentage, float sizeTriggerEndFixes,
                                 int extraPrecisionIfEndFixesTrigger) {
  // The formatter is shared by these appends, so its text is copied into the builder before the
  // next number overwrites it. End fixes need the value to reach both the caller's trigger and the
  // table's own threshold, and only then does the extra precision apply.
  NumberCharArray& number = g_charArray;
  if (percentage) {
    number.SetPercentage(value, comma, precision);
  } else if (value >= sizeTriggerEndFixes && value >= NumberCharArray::globalEndFixes[1].power) {
    number.SetFloat(value, comma, precision + extraPrecisionIfEndFixesTrigger, NumberCharArray::globalEndFixes);
  } else {
    number.SetFloat(value, comma, precision, nullptr);
  }
  Append(number);
}

void GlobalStringBuilder::AppendSize(std::int64_t bytes) {
  // The floor keeps tiny sizes from showing as zero: 5,000 bytes are about 0.005 and become 0.01,
  // while 1,572,864 bytes give 1.5.
  const double megabytes = std::max(static_cast<double>(bytes) / 1'048'576.0, 0.01);
  Append(static_cast<float>(megabytes), false, 2, false, 1'000'000.0f, 1);
  Append(" MB");
}

// The position is a byte offset, unlike the UTF-16 counts of RemoveChar and Change; one past the
// end of the text makes std::string throw.
void GlobalStringBuilder::Insert(std::size_t position, std::string_view text) { sb().insert(position, text); }

void GlobalStringBuilder::InsertZeros(std::size_t position, int count) {
  if (count > 0) sb().insert(position, static_cast<std::size_t>(count), '0');
}

// Pads with zeros up to `length` and never cuts: 7 with length 3 gives 007, and 1234 stays as it
// is.
void GlobalStringBuilder::AppendNumber(int number, int length) {
  const std::size_t start = sb().size();
  Append(number);
  InsertZeros(start, length - static_cast<int>(sb().size() - start));
}

void GlobalStringBuilder::AppendCalcNumber(int number, int length) {
  const std::size_t start = sb().size();
  Append(number);
  // Measured before the tags go in, or they would count as digits. Each insert at `start` lands in
  // front of the previous one, so the pieces go in backwards: 42 with length 5 ends as the dark
  // colour tag, 000, the end tag, 42.
  const int zeros = length - static_cast<int>(sb().size() - start);
  Insert(start, endColorText);
  InsertZeros(start, zeros);
  Insert(start, darkMoneyColorText);
}

void GlobalStringBuilder::AppendMobileNumber(int number, int length) {
  const std::size_t start = sb().size();
  Append(number);
  const int zeros = length - static_cast<int>(sb().size() - start);
  // Without padding the number stays free of tags, whereas AppendCalcNumber still writes an empty
  // pair.
  if (zeros <= 0) return;
  Insert(start, endColorText);
  InsertZeros(start, zeros);
  Insert(start, darkMobileColorText);
}

void GlobalStringBuilder::AppendMoney(char32_t symbol, int value) {
  if (value < 0) Append(std::string_view("-"));
  Append(symbol);
  Append(std::string_view(" "));
  // Negating in unsigned arithmetic also works for the smallest int, whose magnitude does not fit
  // an int. The cap keeps the value within the nine digits of the buffer.
  const std::uint32_t magnitude =
      std::min(value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value), 999'999'999u);
  // Nine digits with separators: ddd,ddd,ddd.
  char digits[11];
  std::uint32_t rest = magnitude;
  for (int i = 10; i >= 0; --i) {
    if (i == 3 || i == 7) {
      digits[i] = ',';
      continue;
    }
    // Once `rest` is 0 the remaining places fill with zeros. 1234 gives 000,001,234, of which
    // 000,00 is dimmed and 1,234 is not.
    digits[i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  const std::string_view text(digits, sizeof digits);
  // The leading run of "0" and "," is dimmed; of 0 every character but the last.
  std::size_t lead = text.find_first_not_of("0,");
  if (lead == std::string_view::npos) lead = text.size() - 1;
  if (lead > 0) {
    Append(darkMoneyColorText);
    Append(text.substr(0, lead));
    Append(endColorText);
  }
  Append(text.substr(lead));
}

// Expects an empty builder, because the width is taken from its whole length and the padding and
// prefix go in at offset 0. For point 7 of 120 the result is the prefix, a dimmed 00, then 7/120.
void GlobalStringBuilder::AppendPeakPointAssign(int point, int maxAssignablePoint, bool isMobile) {
  Append(point);
  // Taken before any tag is added, so it is the width of the point alone.
  const int w = Length();
  const std::string_view dim = isMobile ? darkMobileColorText : darkMoneyColorText;
  const std::string_view prefix = isMobile ? "LEVEL " : "LV ";
  if (point == 0) {
    Append(endColorText);
    Insert(0, dim);
  }
  const auto padTo = [&](int width) {
    if (width <= w) return;
    Insert(0, endColorText);
    InsertZeros(0, width - w);
    Insert(0, dim);
  };
  if (maxAssignablePoint != 0) {
    Append(std::string_view("/"));
    Append(maxAssignablePoint);
    padTo(DecimalWidth(maxAssignablePoint));
    Insert(0, prefix);
  } else {
    // A maximum of 0 stands for no limit: the point is padded to four digits, so 7 shows as 0007
    // before the infinity sign.
    padTo(4);
    Insert(0, prefix);
    Append(std::string_view("/\xE2\x88\x9E")); // "/∞"
  }
}

void GlobalStringBuilder::AppendLine(std::string_view text) {
  Append(text);
  NewLine();
}

void GlobalStringBuilder::NewLine() { Append(lineBreak); }

// Removes as many characters as a line break has without checking what they are, so it belongs
// directly after a line break was written.
void GlobalStringBuilder::RemoveEmptyLine() { RemoveChar(static_cast<int>(lineBreak.size())); }

void GlobalStringBuilder::BeginColor(std::string_view colorHex) {
  Append(startColorText);
  Append(colorHex);
  Append(std::string_view(">"));
}

void GlobalStringBuilder::EndColor() { Append(endColorText); }

void GlobalStringBuilder::BeginSize(int size) {
  Append(startSizeText);
  Append(size);
  Append(std::string_view(">"));
}

void GlobalStringBuilder::EndSize() { Append(endSizeText); }

void GlobalStringBuilder::Change(int index, char32_t c) {
  std::string& b = sb();
  if (index < 0) return;
  const std::size_t begin = ByteOffsetOfUnits(b, index);
  if (begin == std::string_view::npos || begin >= b.size()) return;
  std::size_t end = begin;
  utf8::DecodeNext(b, end);
  std::string encoded; // at most 4 bytes: held in the small-string buffer, no allocation
  utf8::Append(encoded, c);
  // The old and new characters may differ in byte length, so the text behind them shifts:
  // replacing a one-byte letter with a three-byte sign adds two bytes.
  b.replace(begin, end - begin, encoded);
}

std::string GlobalStringBuilder::ToString(bool end) {
  // Copied before End runs, so the result does not depend on what that does to the builder.
  std::string text = sb();
  if (end) End();
  return text;
}

bool GlobalStringBuilder::IsShort(std::string_view text) { return utf8::Utf16Length(text) <= 30; }

void GlobalStringBuilder::AppendCredit(int creditNumber) {
  // Below 60 is red, 60 to 75 is orange, and from 76 on the number gets no colour tags.
  const bool red = creditNumber < 60;
  const bool orange = !red && creditNumber <= 75;
  if (red) BeginColor("FF3C5F");
  else if (orange) BeginColor("FF7300");
  Append(creditNumber);
  if (red || orange) EndColor();
}

// Returns a view rather than a copy, so it is valid only while the text behind it lives unchanged.
std::string_view GlobalStringBuilder::HandOverText() { return handedOver_; }

std::size_t GlobalStringBuilder::StackSize() { return levels_.size(); }

} // namespace qb
