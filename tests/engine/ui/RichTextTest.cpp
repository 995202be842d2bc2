// Rich-text parsing, layout, link hit tests and the escape helper.
#include "engine/ui/RichText.h"
#include "engine/ui/RichTextEscape.h"
#include "engine/ui/TextLayout.h"
#include "tests/engine/ui/FakeGlyphMetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace qb::ui {
namespace {

// The shown text of every span, "|" for a line break and "_N" for a space.
std::string Shown(std::string_view source, const RichText& text) {
  // Spans are byte ranges into the parsed string, so source must be the very text that was given
  // to Parse.
  std::string out;
  for (const RichTextSpan& span : text.Spans()) {
    if (span.kind == RichTextSpan::Kind::LineBreak) out += "|";
    else if (span.kind == RichTextSpan::Kind::Space) out += "_" + std::to_string(static_cast<int>(span.space));
    else out += source.substr(span.begin, span.end - span.begin);
  }
  return out;
}

// One source text and what Shown should make of it, in Shown's notation for breaks and spaces.
struct ParseCase {
  const char* source;
  const char* shown;
};

class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, ShowsTextWithoutWellFormedTags) {
  RichText text;
  text.Parse(GetParam().source);
  EXPECT_EQ(Shown(GetParam().source, text), GetParam().shown);
}

// Each pair runs as a test of its own. The space case, for example, gives a text span, a space
// span of 12 and another text span, which Shown joins to x_12y.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextParse,
    ::testing::Values(ParseCase{"plain", "plain"}, ParseCase{"<color=#FF0000>红</color>色", "红色"},
                      ParseCase{"a<br>b\nc", "a|b|c"}, ParseCase{"x<space=12>y", "x_12y"},
                      ParseCase{"<size=60>大</size>小", "大小"}, ParseCase{"<link=\"user\">用户协议</link>", "用户协议"},
                      // Malformed or unknown tags stay visible as typed.
                      ParseCase{"<color=red>x", "<color=red>x"}, ParseCase{"<b>x</b>", "<b>x</b>"},
                      ParseCase{"a < b", "a < b"}, ParseCase{"</color>x", "</color>x"},
                      ParseCase{"<size=-3>x", "<size=-3>x"}, ParseCase{"<color=#12345>x", "<color=#12345>x"},
                      ParseCase{"<link=\"oops>x", "<link=\"oops>x"}, ParseCase{"tail<", "tail<"}));

// The source splits into the runs a, b, c, d and e. The size tag sits inside the color tag, so c
// has both styles and d keeps the color after the size closes.
TEST(RichText, NestedStylesApplyToTheirRunsOnly) {
  const std::string source = "a<color=#11223344>b<size=50>c</size>d</color>e";
  RichText text;
  text.Parse(source);
  for (const RichTextSpan& span : text.Spans()) {
    // Each run is a single distinct letter, so its text is enough to tell which one it is.
    const std::string run = source.substr(span.begin, span.end - span.begin);
    if (run == "a" || run == "e") {
      EXPECT_FALSE(span.hasColor) << run;
    } else {
      EXPECT_TRUE(span.hasColor) << run;
      EXPECT_EQ(span.color, 0x11223344u);
    }
    // A size of 0 means the run sets none of its own.
    EXPECT_EQ(span.size, run == "c" ? 50.f : 0.f) << run;
  }
  std::uint32_t rgba = 0;
  ASSERT_TRUE(RichText::ParseHexColor("#A0B0C0", rgba));
  // Six digits get a full alpha byte appended, while the eight digits above are taken as they
  // stand.
  EXPECT_EQ(rgba, 0xA0B0C0FFu);
}

TEST(RichText, LinkIdsAndHitTest) {
  // One id is quoted and one is bare; both must come back without quotes.
  const std::string source = "读<link=\"user\">用户</link>和<link=privacy>隐私</link>";
  RichText text;
  text.Parse(source);
  ASSERT_EQ(text.Links().size(), 2u);
  EXPECT_EQ(text.LinkId(source, 0), "user");
  EXPECT_EQ(text.LinkId(source, 1), "privacy");

  test::FakeGlyphMetrics metrics;
  TextLayout layout;
  TextLayoutSettings settings;
  settings.fontSize = 10;
  settings.width = 1000;
  layout.Build(source, text, metrics, settings);
  // Glyphs are 10 wide: 读 [0,10), 用户 [10,30), 和 [30,40), 隐私 [40,60).
  EXPECT_EQ(layout.LinkAt(5, 5), -1);
  // LinkAt returns the link's index, or -1 where there is none.
  EXPECT_EQ(layout.LinkAt(15, 5), 0);
  EXPECT_EQ(layout.LinkAt(29, 5), 0);
  EXPECT_EQ(layout.LinkAt(35, 5), -1);
  EXPECT_EQ(layout.LinkAt(45, 5), 1);
  // The line is 10 * 1.25 = 12.5 tall, so y = 50 misses it although x lies within the second link.
  EXPECT_EQ(layout.LinkAt(45, 50), -1);  // below the only line
}

// Rebuilds each line from its half-open glyph range. Characters outside ASCII become one # each,
// so the expected strings count them rather than name them.
std::vector<std::string> LineTexts(const TextLayout& layout) {
  std::vector<std::string> lines;
  for (const LaidLine& line : layout.Lines()) {
    std::string s;
    for (std::uint32_t i = line.glyphBegin; i < line.glyphEnd; ++i) {
      const char32_t cp = layout.Glyphs()[i].cp;
      if (cp < 0x80) s.push_back(static_cast<char>(cp));
      else s += "#";
    }
    lines.push_back(s);
  }
  return lines;
}

TEST(TextLayout, WrapsAtSpacesAndBetweenCjkCharacters) {
  test::FakeGlyphMetrics metrics;
  TextLayoutSettings settings;
  settings.fontSize = 10;  // Latin 5 wide, CJK 10 wide
  settings.width = 40;
  RichText text;
  TextLayout layout;

  const std::string latin = "aaaa bbbb cc";
  // The first word, a space and the second word need 20 + 5 + 20 = 45, more than 30, so the line
  // breaks after the space, which stays on the upper line as a glyph.
  settings.width = 30;
  text.Parse(latin);
  layout.Build(latin, text, metrics, settings);
  EXPECT_EQ(LineTexts(layout), (std::vector<std::string>{"aaaa ", "bbbb ", "cc"}));
  EXPECT_FLOAT_EQ(layout.Lines()[0].width, 20);  // the trailing space does not count

  // Four characters of 10 fill 40 exactly, and an exact fit does not wrap.
  settings.width = 40;
  const std::string cjk = "一二三四五六";
  text.Parse(cjk);
  layout.Build(cjk, text, metrics, settings);
  EXPECT_EQ(LineTexts(layout), (std::vector<std::string>{"####", "##"}));
  // One line height at size 10 is 10 * 1.25 = 12.5, so two lines make 25.
  EXPECT_FLOAT_EQ(layout.Lines()[1].top, 12.5f);
  EXPECT_FLOAT_EQ(layout.Height(), 25);

  // A comma never starts a line: the character before it moves down with it.
  const std::string punct = "一二三四，五";
  text.Parse(punct);
  layout.Build(punct, text, metrics, settings);
  // Four characters fill the line and the comma would come first on the next, so the fourth moves
  // down: three stay above, and three stand below.
  EXPECT_EQ(LineTexts(layout), (std::vector<std::string>{"###", "###"}));

  // A word longer than the line is cut where it overflows.
  const std::string longWord = "abcdefghij";
  text.Parse(longWord);
  layout.Build(longWord, text, metrics, settings);
  // At 5 units a letter, eight fit into 40 and the other two go to the next line.
  EXPECT_EQ(LineTexts(layout), (std::vector<std::string>{"abcdefgh", "ij"}));

  // The parsed text does not depend on the settings, so it can be laid out again without another
  // Parse. The word is 50 wide and now simply runs past the width of 40.
  settings.wrap = false;
  layout.Build(longWord, text, metrics, settings);
  EXPECT_EQ(layout.Lines().size(), 1u);

  // A line break, tag or newline, starts the next line at the left edge.
  const std::string broken = "aaa<br>bb\ncc";
  text.Parse(broken);
  layout.Build(broken, text, metrics, settings);
  EXPECT_EQ(LineTexts(layout), (std::vector<std::string>{"aaa", "bb", "cc"}));
  // Breaks leave no glyph behind, so glyphs 0 to 2 are the first line, 3 and 4 the second, and 5
  // starts the third.
  EXPECT_FLOAT_EQ(layout.Glyphs()[3].x, 0);
  EXPECT_FLOAT_EQ(layout.Lines()[1].width, 10);
  EXPECT_FLOAT_EQ(layout.Glyphs()[5].x, 0);
}

TEST(TextLayout, AlignsLinesAndUsesTheLargestSizeForLineHeight) {
  test::FakeGlyphMetrics metrics;
  TextLayoutSettings settings;
  settings.fontSize = 10;
  settings.width = 100;
  settings.height = 100;
  settings.horizontal = HorizontalAlignment::Center;
  settings.vertical = VerticalAlignment::Middle;
  // The break at the end opens a second, empty line, which still counts towards the height at the
  // base font size.
  const std::string source = "ab<size=20>c</size><br>";
  RichText text;
  text.Parse(source);
  TextLayout layout;
  layout.Build(source, text, metrics, settings);
  ASSERT_EQ(layout.Lines().size(), 2u);
  // Line 0: a, b (5 each) and c (10) = 20 wide, 25 tall (size 20); line 1 empty, 12.5 tall.
  EXPECT_FLOAT_EQ(layout.Glyphs()[0].x, 40);
  // 25 for the line with the size 20 glyph plus 12.5 for the empty one.
  EXPECT_FLOAT_EQ(layout.Height(), 37.5f);
  // Middle alignment splits the spare 62.5 evenly, so the block starts at 31.25.
  EXPECT_FLOAT_EQ(layout.Lines()[0].top, (100 - 37.5f) / 2);
  // Baselines agree; the small glyph's box starts lower.
  EXPECT_FLOAT_EQ(layout.Glyphs()[0].baseline, layout.Glyphs()[2].baseline);
  // The fake ascent equals the font size, so the tops lie 10 and 20 above the shared baseline.
  EXPECT_FLOAT_EQ(layout.Glyphs()[0].top - layout.Glyphs()[2].top, 10);
}

TEST(RichTextEscape, PlayerTextNeverOpensATagAndShowsAsTyped) {
  for (const std::string_view typed : {"<color=#FF0000>红</color>", "<link=\"x\">点我</link>", "<br><size=99>", "a<b"}) {
    const std::string escaped = EscapeRichText(typed);
    RichText text;
    text.Parse(escaped);
    EXPECT_TRUE(text.Links().empty());
    std::string shown;
    for (const RichTextSpan& span : text.Spans()) {
      // Requiring plain text spans also rules out a line break made by the typed break tag.
      ASSERT_EQ(span.kind, RichTextSpan::Kind::Text) << typed;
      EXPECT_FALSE(span.hasColor);
      EXPECT_EQ(span.size, 0);
      // The escaped text may come back in several spans, so they are joined before comparing.
      shown += escaped.substr(span.begin, span.end - span.begin);
    }
    // Minus the invisible marks, the label shows exactly what was typed.
    std::string visible;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // These three bytes are U+200B in UTF-8. Adding 2 here and 1 in the loop header steps over
      // the whole mark.
      if (shown.compare(i, 3, "\xE2\x80\x8B") == 0) i += 2;
      else visible.push_back(shown[i]);
    }
    // None of the samples contains U+200B itself, so the loop above removed only what escaping
    // added.
    EXPECT_EQ(visible, std::string(typed));
  }
  // Layout has to class the mark as invisible too, or escaped text would not look as typed.
  EXPECT_TRUE(TextLayout::IsInvisible(0x200B));
}

} // namespace
} // namespace qb::ui
