// A static stack of reusable text builders for labels that change often (gold, likes, cups, prices, credit):
// texts are composed and handed to a rich-text label as a character range of a reused buffer, without making
// strings. Main thread only. Text is UTF-8; lengths, RemoveChar and Change count UTF-16 units, the unit of the UI.
//
// Levels are balanced: every Clear(true) or Begin() is matched by one closing ToString or End().
#pragma once

#include "shell/NumberCharArray.h"

#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// What a label offers for the hand-over (ui::Label does): its current text, and setting it from the range
// [start, start + length) of a character array of `size` characters, without the builder making a string.
template <class Label>
concept CharRangeLabel =
    requires(Label& label, const char* chars, std::size_t size, std::size_t start, std::size_t length) {
      { label.text() } -> std::convertible_to<std::string_view>;
      label.SetCharArray(chars, size, start, length);
    };

class GlobalStringBuilder {
public:
  static constexpr std::string_view startColorText = "<color=#";
  static constexpr std::string_view endColorText = "</color>";
  static constexpr std::string_view startSizeText = "<size=";
  static constexpr std::string_view endSizeText = "</size>";
  static constexpr std::string_view darkMoneyColorText = "<color=#32323260>";
  static constexpr std::string_view darkMobileColorText = "<color=#B4B4B4>";
  static constexpr std::string_view lineBreak = "\n";

  // Level open and close are inline: a label's text is composed in a few calls, and these run around every one.
  static void Begin() {
    ++currentIndex_;
    current_ = static_cast<std::size_t>(currentIndex_) < levels_.size() ? levels_[currentIndex_].get() : AddLevel();
  }
  static void End() {
    assert(currentIndex_ >= 0 && "End() without an open level");
    if (currentIndex_ > 0) current_ = levels_[static_cast<std::size_t>(--currentIndex_)].get();
    else if (currentIndex_ == 0) --currentIndex_; // the first builder stays in use for appends made without a level
  }
  // The builder in use.
  static std::string& sb() {
    assert(currentIndex_ >= 0 && "append without an open level: call Clear(true) first");
    return *current_;
  }
  static int Length();
  // Opens a level first when `begin`; then empties the builder.
  static void Clear(bool begin) {
    if (begin) Begin();
    current_->clear();
  }
  // Shortens the builder by `count` UTF-16 units, or empties it when it is shorter.
  static void RemoveChar(int count);

  static void Append(char32_t c);
  static void Append(std::string_view text);
  static void Append(const char* text) { Append(std::string_view(text)); }
  static void Append(const std::string& text) { Append(std::string_view(text)); }
  static void Append(int value);
  static void Append(std::int64_t value);
  static void Append(std::uint32_t value);
  static void Append(std::uint64_t value);
  static void Append(std::int16_t value) { Append(static_cast<int>(value)); }
  static void Append(std::uint16_t value) { Append(static_cast<int>(value)); }
  static void Append(std::int8_t value) { Append(static_cast<int>(value)); }
  static void Append(std::uint8_t value) { Append(static_cast<int>(value)); }
  static void Append(bool value);  // "True" or "False"
  static void Append(float value); // the shortest text that reads back as the same float
  static void Append(char32_t c, int spacing);
  // Written in place at the builder's end, with no formatter buffer in between (the likes and gold labels).
  static void Append(int value, bool comma) {
    const std::uint32_t magnitude = NumberCharArray::Magnitude(value);
    std::string& b = sb();
    b.resize(b.size() + static_cast<std::size_t>(NumberCharArray::IntegerLength(magnitude, value < 0, comma)));
    NumberCharArray::WriteIntegerBefore(b.data() + b.size(), magnitude, value < 0, comma);
  }
  static void Append(int value, bool comma, char32_t prefix);
  static void Append(const NumberCharArray& number);
  static void Append(float value, bool comma, int precision, bool percentage, float sizeTriggerEndFixes,
                     int extraPrecisionIfEndFixesTrigger);
  static void AppendSize(std::int64_t bytes);
  static void AppendNumber(int number, int length);
  static void AppendCalcNumber(int number, int length);
  static void AppendMobileNumber(int number, int length);
  static void AppendMoney(char32_t symbol, int value);
  static void AppendPeakPointAssign(int point, int maxAssignablePoint, bool isMobile);
  static void AppendLine(std::string_view text);
  static void NewLine();
  static void RemoveEmptyLine();
  static void BeginColor(std::string_view colorHex);
  static void EndColor();
  static void BeginSize(int size);
  static void EndSize();
  // Replaces the character at UTF-16 position `index`; an index outside the text changes nothing.
  static void Change(int index, char32_t c);

  // The builder's text as a new string; closes the level (only when `end`).
  static std::string ToString(bool end = true);

  // Hands the builder's text to `text` as a character range of the builder itself (the label copies it); closes
  // the level when `end`, whether or not the label took the text. A label of at most 30 UTF-16 units that already shows the same text
  // is not touched, which spares it a layout pass.
  template <CharRangeLabel Label> static void ToString(Label& text, bool end) {
    // The label copies the range before the level can change, so the builder's own text is handed over as it is.
    const std::string_view composed = sb();
    handedOver_ = composed;
    if (MustSet(text.text(), composed)) text.SetCharArray(composed.data(), composed.size(), 0, composed.size());
    if (end) End();
  }
  template <CharRangeLabel Label> static void ToStringDirectly(Label& text, int number, bool comma) {
    Clear(true);
    Append(number, comma);
    ToString(text, true);
  }
  // "活跃评分：" and the credit, coloured by the credit rule.
  template <CharRangeLabel Label> static void LocalizeCreditNumberText(int creditNumber, Label& targetText) {
    Clear(true);
    Append("活跃评分：");
    AppendCredit(creditNumber);
    ToString(targetText, true);
  }
  // The coloured credit followed by "/100".
  template <CharRangeLabel Label> static void LocalizeCreditNumberOnlyText(int creditNumber, Label& targetText) {
    Clear(true);
    AppendCredit(creditNumber);
    Append("/100");
    ToString(targetText, true);
  }

  // The composed text that the last hand-over gave (valid until that level composes again), and the size of the
  // stack (which never shrinks).
  static std::string_view HandOverText();
  static std::size_t StackSize();

private:
  // Whether a label that shows `current` must be given `composed`: an empty text goes to a label that shows text and
  // an empty label is left alone; a short text the label shows already is not set again.
  static bool MustSet(std::string_view current, std::string_view composed) {
    if (composed.empty()) return !current.empty();
    return current != composed || !IsShort(composed);
  }
  static bool IsShort(std::string_view text); // at most 30 UTF-16 units
  // Makes the builder of the level just opened; gives it.
  static std::string* AddLevel();
  // Below 60 red, 60 to 75 orange, from 76 plain.
  static void AppendCredit(int creditNumber);
  // Inserts `text` at byte `position` of the builder.
  static void Insert(std::size_t position, std::string_view text);
  static void InsertZeros(std::size_t position, int count);

  // One builder per level, each on the heap: opening a deeper level never moves the text of an open one, so a range
  // handed over from a level stays where it is while a label takes it, whatever the label does meanwhile.
  static std::vector<std::unique_ptr<std::string>> levels_;
  static std::string* current_; // the open level's builder; the first one when no level is open
  static int currentIndex_;     // -1 when no level is open
  static std::string_view handedOver_;
};

} // namespace qb
