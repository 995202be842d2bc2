// Tests of the shared JSON conventions: safe parsing, compact writing and the declarative record reader/writer.
#include "platform/json/JsonRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace qb::json {
namespace {

// Goes over the wire as its number, so Blue is written as 2.
enum class Colour : std::int32_t { Red = 0, Blue = 2 };

// The order in Fields is the order of the keys in the written text, here and in Sample.
struct Inner {
  std::string name;
  std::int32_t count = 0;
  static constexpr auto Fields() { return FieldList(F("name", &Inner::name), F("count", &Inner::count)); }
};

// Holds one field of each kind the record code handles: text, optional, wide and narrow integers,
// enum, lists, a map and nested records.
struct Sample {
  std::string text;
  std::optional<std::string> nullable;
  std::uint64_t big = 0;
  std::int64_t signedBig = 0;
  std::uint8_t small = 0;
  bool flag = false;
  float ratio = 0;
  Colour colour = Colour::Red;
  std::vector<std::string> list;
  OrderedMap<std::vector<std::string>> byPlayer;
  std::vector<Inner> inners;
  Inner inner;
  // The third argument of F is a bound checked on reading: 8 for the text, 3 elements for the
  // list, 2 entries for the map. Writing doesn't apply it, and the tests below write longer
  // values.
  static constexpr auto Fields() {
    return FieldList(F("text", &Sample::text, 8), F("nullable", &Sample::nullable), F("big", &Sample::big),
                     F("signedBig", &Sample::signedBig), F("small", &Sample::small), F("flag", &Sample::flag),
                     F("ratio", &Sample::ratio), F("colour", &Sample::colour), F("list", &Sample::list, 3),
                     F("byPlayer", &Sample::byPlayer, 2), F("inners", &Sample::inners), F("inner", &Sample::inner));
  }
};

// The numbers are the largest unsigned and the smallest signed 64-bit integers. The first has no
// exact double, so a parser going through double would change it. The keys are out of alphabetical
// order to show that they aren't sorted.
TEST(JsonParse, KeepsMemberOrderAndExactIntegers) {
  Json j;
  std::string error;
  ASSERT_TRUE(Parse(R"({"z":1,"a":18446744073709551615,"m":-9223372036854775808})", j, error)) << error;
  EXPECT_EQ(Dump(j), R"({"z":1,"a":18446744073709551615,"m":-9223372036854775808})");
  EXPECT_EQ(j["a"].get<std::uint64_t>(), UINT64_MAX);
  EXPECT_EQ(j["m"].get<std::int64_t>(), INT64_MIN);
}

struct BadText {
  const char* name;
  std::string text;
  const char* error;
};

class JsonParseRefuses : public testing::TestWithParam<BadText> {};

TEST_P(JsonParseRefuses, WithTheReasonAndNullOut) {
  // Starts as a number, so the null seen afterwards must come from the failed Parse.
  Json j = 5;
  std::string error;
  ParseLimits limits;
  limits.maxBytes = 4096;
  EXPECT_FALSE(Parse(GetParam().text, j, error, limits));
  EXPECT_TRUE(j.is_null());
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  // The Garbage and InvalidUtf8 rows contain this word, one as a value and one as a key.
  EXPECT_EQ(error.find("secret"), std::string::npos) << "the error must not quote the input: " << error;
}

// The depth rows start just over the limit: 65 brackets against 64. DeepInsideObject never closes
// its brackets, yet the depth is what gets reported, not the missing end. Large has 5002 bytes
// with its quotes, against the 4096 set in the test.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonParseRefuses,
    testing::Values(BadText{"Empty", "", "parse error"}, BadText{"Garbage", R"({"token":"secret" x})", "parse error"},
                    BadText{"Truncated", R"({"a":[1,2)", "parse error"},
                    BadText{"Deep", std::string(65, '[') + std::string(65, ']'), "nesting deeper than 64"},
                    BadText{"DeepInsideObject", R"({"a":)" + std::string(100, '[') + "", "nesting deeper than 64"},
                    BadText{"Large", "\"" + std::string(5000, 'a') + "\"", "over the bound of 4096"},
                    BadText{"InvalidUtf8", "{\"secret\":\"\xff\xfe\"}", "parse error"},
                    BadText{"LoneSurrogate", R"({"a":"\ud800"})", "parse error"},
                    BadText{"TrailingData", R"({"a":1} {"b":2})", "parse error"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The string holds 200 opening brackets, an escaped quote and a closing bracket, 202 characters
// once decoded. The escaped quote must not end the string for the depth count, or the brackets
// around it would be counted wrongly.
TEST(JsonParse, BracketsInsideStringsDoNotCountAsNesting) {
  Json j;
  std::string error;
  const std::string text = "[\"" + std::string(200, '[') + "\\\"]\"]";
  ASSERT_TRUE(Parse(text, j, error)) << error;
  EXPECT_EQ(j[0].get<std::string>().size(), 202u);
  // Exactly 64 levels are still accepted; the table above refuses 65.
  ASSERT_TRUE(Parse(std::string(64, '[') + std::string(64, ']'), j, error)) << error;
}

// The stray byte 0xFF is written as U+FFFD, whose UTF-8 form is EF BF BD, so the output is valid
// UTF-8 even when a string in the value isn't.
TEST(JsonDump, CompactNonAsciiAsIsAndInvalidUtf8Replaced) {
  Json j = Json::object();
  j["dictName"] = "乱七八糟";
  j["nothing"] = nullptr;
  j["bad"] = std::string("a\xff");
  EXPECT_EQ(Dump(j), "{\"dictName\":\"乱七八糟\",\"nothing\":null,\"bad\":\"a\xef\xbf\xbd\"}");
}

// A JSON string is parsed once more and its content becomes the result; an object is passed
// through as it is. A string that doesn't parse leaves null, although out held the previous
// result.
TEST(JsonUnwrap, AcceptsJsonOrTextHoldingJson) {
  Json out;
  std::string error;
  ASSERT_TRUE(Unwrap(Json::parse(R"({"a":1})"), out, error));
  EXPECT_EQ(out["a"], 1);
  ASSERT_TRUE(Unwrap(Json(R"({"a":2})"), out, error));
  EXPECT_EQ(out["a"], 2);
  EXPECT_FALSE(Unwrap(Json("{not json"), out, error));
  EXPECT_TRUE(out.is_null());
}

// The map keeps insertion order, so p2 comes before p1. The float 0.1 must appear as 0.1 and not
// with the extra digits it gets when widened to double. An empty optional is written as null, not
// left out.
TEST(JsonRecord, WritesKeysInDeclaredOrder) {
  Sample s;
  s.text = "画";
  s.big = UINT64_MAX;
  s.signedBig = -5;
  s.ratio = 0.1f;
  s.colour = Colour::Blue;
  s.list = {"x"};
  s.byPlayer = {{"p2", {"a"}}, {"p1", {}}};
  s.inners = {{"n", 3}};
  EXPECT_EQ(ToText(s), R"({"text":"画","nullable":null,"big":18446744073709551615,"signedBig":-5,"small":0,)"
                       R"("flag":false,"ratio":0.1,"colour":2,"list":["x"],"byPlayer":{"p2":["a"],"p1":[]},)"
                       R"("inners":[{"name":"n","count":3}],"inner":{"name":"","count":0}})");
}

// Puts a double and a float side by side, since they need different digits, and an int8, which
// must come out as a number and not as a character.
struct Numbers {
  double value = 0;
  float single = 0;
  std::int8_t tiny = 0;
  std::optional<double> maybe;
  static constexpr auto Fields() {
    return FieldList(F("value", &Numbers::value), F("single", &Numbers::single), F("tiny", &Numbers::tiny),
                     F("maybe", &Numbers::maybe));
  }
};

// The text is written straight from the record, without a value tree: it must be the very bytes Dump writes for
// the record's value (the wire is checked byte for byte), also into a buffer that held a longer text before.
TEST(JsonRecord, WrittenTextIsTheDumpOfTheValue) {
  // All 32 control characters, the zero byte among them, so each one's escape is compared.
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  // The first four are valid UTF-8; the others are malformed in different ways: a lone
  // continuation byte, cut-off and overlong sequences, an encoded surrogate and values beyond
  // U+10FFFF. The length 11 takes in the literal's closing zero, so that text has a zero byte
  // inside and another at its end.
  const std::string texts[] = {
      "",
      controls + "\x7f\"\\/",
      "画 😀 é",
      std::string("nul\0inside", 11),
      "lone \x80 continuation",
      "cut at the end \xe4\xb8",
      "overlong \xc0\x80 and \xe0\x80\x80",
      "surrogate \xed\xa0\x80 high",
      "beyond \xf4\x90\x80\x80 and \xf5\x80",
      "\xff\xfe mixed 画 \xe7\x94",
  };
  // Longer than many of the results, so anything left over from the old content would show up in
  // the comparison.
  std::string reused = std::string(300, '#');
  for (const std::string& text : texts) {
    Sample s;
    s.text = text;
    s.nullable = text;
    s.list = {text, "a"};
    // The text also serves as a map key, so keys go through the same escaping and replacement as
    // values.
    s.byPlayer = {{text, {text}}, {"p", {}}};
    s.inners = {{text, -1}};
    WriteText(s, reused);
    EXPECT_EQ(reused, Dump(ToJson(s))) << text;
    EXPECT_EQ(ToText(s), reused);
  }
  // Covers negative zero, the smallest subnormal (5e-324), magnitudes where a writer may switch to
  // an exponent, and infinity and NaN, which JSON can't express as numbers.
  const double doubles[] = {0.0,   -0.0, 1.0, -2.5, 0.1, 1e300, -1e-300, 5e-324, 123456789012345678.0,
                            1e21, 1e-7, std::numeric_limits<double>::infinity(), std::nan("")};
  // The float 16777217 isn't representable and is already 16777216 here, just past the range of
  // exact whole numbers; 1e-45 is the smallest subnormal float.
  const float floats[] = {0.0f, -0.0f, 0.1f, 3.0f, 1e30f, -1.17549435e-38f, 1e-45f, 16777217.0f,
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::quiet_NaN()};
  for (const double d : doubles)
    for (const float f : floats) {
      // Each double meets each float, 130 records in all, written into the one buffer.
      const Numbers n{d, f, -128, d};
      WriteText(n, reused);
      EXPECT_EQ(reused, Dump(ToJson(n))) << d << " " << f;
    }
  Sample twice; // a key given twice is one member, at its first place, with its last value
  // Traced: a starts with 1 and later takes 3, b starts with 2 and takes 4. Both keep their first
  // places, so the result is a, b, c.
  twice.byPlayer = {{"a", {"1"}}, {"b", {"2"}}, {"a", {"3"}}, {"c", {}}, {"b", {"4"}}};
  WriteText(twice, reused);
  EXPECT_EQ(reused, Dump(ToJson(twice)));
  // Spelled out as well, because the comparison above would also pass if both writers handled
  // duplicates wrongly in the same way.
  EXPECT_NE(reused.find(R"("byPlayer":{"a":["3"],"b":["4"],"c":[]})"), std::string::npos) << reused;
}

// Values that are easy to lose: an empty string, which must not turn into null, and 2^63, which
// doesn't fit a signed integer. 12.5 is exact in binary, so plain equality holds. The loop checks
// both routes, through text and through a value.
TEST(JsonRecord, ReadsBackWhatItWrites) {
  Sample s;
  s.nullable = "";
  s.big = 1ull << 63;
  s.signedBig = INT64_MIN;
  s.ratio = 12.5f;
  s.byPlayer = {{"z", {"1", "2"}}, {"a", {"3"}}};
  for (const bool viaValue : {false, true}) {
    Sample back;
    std::string error;
    if (viaValue) {
      ASSERT_TRUE(FromJson(ToJson(s), back, error)) << error;
    } else {
      ASSERT_TRUE(FromText(ToText(s), back, error)) << error;
    }
    EXPECT_EQ(back.nullable, std::optional<std::string>(""));
    EXPECT_EQ(back.big, 1ull << 63);
    EXPECT_EQ(back.signedBig, INT64_MIN);
    EXPECT_EQ(back.ratio, 12.5f);
    ASSERT_EQ(back.byPlayer.size(), 2u);
    EXPECT_EQ(back.byPlayer[0].first, "z"); // wire order, not sorted
    EXPECT_EQ(back.byPlayer[1].second, std::vector<std::string>{"3"});
  }
}

// A null for a plain field is accepted and leaves the default, as with text and inner. Only an
// optional tells null from an empty string.
TEST(JsonRecord, MissingNullAndUnknownKeys) {
  Sample s;
  std::string error;
  ASSERT_TRUE(FromText(R"({"unknown":{"deep":[1]},"text":null,"flag":true,"inner":null})", s, error)) << error;
  EXPECT_EQ(s.text, "");
  EXPECT_FALSE(s.nullable.has_value()); // missing: null
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.big, 0u);
  ASSERT_TRUE(FromText(R"({"nullable":null})", s, error));
  EXPECT_FALSE(s.nullable.has_value());
  ASSERT_TRUE(FromText(R"({"nullable":"","small":3.0})", s, error));
  EXPECT_EQ(s.nullable, std::optional<std::string>(""));
  // 3.0 is written as a fraction but has a whole value, so an integer field takes it; 1.5 is
  // refused in the table below.
  EXPECT_EQ(s.small, 3);
}

struct BadRecord {
  const char* name;
  const char* text;
  const char* error;
};

class JsonRecordRefuses : public testing::TestWithParam<BadRecord> {};

// Both readers, straight from text and from a parsed value, fail alike.
TEST_P(JsonRecordRefuses, NamesThePathAndLeavesTheRecord) {
  // The text is set beforehand to show that a failed read leaves the record alone, even where the
  // faulty field is text itself.
  Sample s;
  s.text = "kept";
  std::string error;
  EXPECT_FALSE(FromText(GetParam().text, s, error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(s.text, "kept");
  Json j;
  // The rows are well-formed JSON that merely doesn't fit Sample, so this parse must succeed.
  ASSERT_TRUE(Parse(GetParam().text, j, error)) << error;
  // Emptied so that the message left by the first reader can't satisfy the second check.
  error.clear();
  EXPECT_FALSE(FromJson(j, s, error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(s.text, "kept");
}

// Paths join members with a dot, list places as [1] and map keys as ["p1"]; a fault at the top has
// no path. BeyondUint64 is 2^64, one past the largest value, and gets the message of 1.5, not that
// of -1. 1e39 is a fine double but lies above the float maximum of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRecordRefuses,
    testing::Values(BadRecord{"NotObject", "[1]", "expected object, got array"},
                    BadRecord{"WrongScalar", R"({"text":5})", "text: expected string, got number"},
                    BadRecord{"BoolAsNumber", R"({"flag":1})", "flag: expected boolean, got number"},
                    BadRecord{"Negative", R"({"big":-1})", "big: integer out of range"},
                    BadRecord{"TooBigForByte", R"({"small":256})", "small: integer out of range"},
                    BadRecord{"Fraction", R"({"small":1.5})", "small: number is not an integer in range"},
                    BadRecord{"BeyondUint64", R"({"big":18446744073709551616})",
                              "big: number is not an integer in range"},
                    BadRecord{"StringBound", R"({"text":"123456789"})", "text: string over its bound of 8"},
                    BadRecord{"ArrayBound", R"({"list":["a","b","c","d"]})", "list: array over its bound of 3"},
                    BadRecord{"MapBound", R"({"byPlayer":{"a":[],"b":[],"c":[]}})",
                              "byPlayer: map over its bound of 2"},
                    BadRecord{"DeepPath", R"({"byPlayer":{"p1":["a",7]}})",
                              R"(byPlayer["p1"][1]: expected string, got number)"},
                    BadRecord{"FloatBeyondRange", R"({"ratio":1e39})", "ratio: number out of range"},
                    BadRecord{"NestedRecord", R"({"inners":[{"count":"x"}]})",
                              "inners[0].count: expected integer, got string"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The text is a std::string because some rows are put together from repeated brackets.
struct BadSyntax {
  const char* name;
  std::string text;
  const char* error;
};

class JsonRecordTextRefuses : public testing::TestWithParam<BadSyntax> {};

// Both parsers must refuse the text, but only the record reader's wording is compared with the
// row.
TEST_P(JsonRecordTextRefuses, AsParseDoes) {
  Sample s;
  std::string error;
  Json j;
  EXPECT_FALSE(Parse(GetParam().text, j, error)) << "the value parser must refuse it too";
  EXPECT_FALSE(FromText(GetParam().text, s, error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// Content the record doesn't keep is checked too: a bad byte in an unknown key and 70 levels under
// an unknown key are both refused. The byte rows cover a slash stretched to three bytes (E0 80 AF)
// and U+D800 encoded directly (ED A0 80). 1e999 is too large even for a double, unlike the 1e39 of
// the table above.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRecordTextRefuses,
    testing::Values(BadSyntax{"Empty", "", "parse error at byte 0"},
                    BadSyntax{"Truncated", R"({"text":"a)", "parse error"},
                    BadSyntax{"MissingColon", R"({"text" "a"})", "expected ':'"},
                    BadSyntax{"TrailingComma", R"({"list":["a",]})", "list[1]: parse error"},
                    BadSyntax{"TrailingData", R"({} x)", "text after the value"},
                    BadSyntax{"BadEscape", R"({"text":"\q"})", "invalid escape"},
                    BadSyntax{"LoneSurrogate", R"({"text":"\udc00"})", "lone low surrogate"},
                    BadSyntax{"HighSurrogateAlone", R"({"text":"\ud800x"})", "lone high surrogate"},
                    BadSyntax{"InvalidUtf8", "{\"text\":\"\xff\"}", "invalid UTF-8"},
                    BadSyntax{"OverlongUtf8", "{\"text\":\"\xe0\x80\xaf\"}", "invalid UTF-8"},
                    BadSyntax{"EncodedSurrogate", "{\"text\":\"\xed\xa0\x80\"}", "invalid UTF-8"},
                    BadSyntax{"InvalidUtf8InSkippedKey", "{\"x\xff\":1}", "invalid UTF-8"},
                    BadSyntax{"ControlCharacter", "{\"text\":\"a\nb\"}", "control character"},
                    BadSyntax{"LeadingZero", R"({"big":01})", "parse error"},
                    BadSyntax{"BareWord", R"({"flag":yes})", "invalid value"},
                    BadSyntax{"Overflow", R"({"ratio":1e999})", "number overflow"},
                    BadSyntax{"DeepUnknown", R"({"x":)" + std::string(70, '[') + std::string(70, ']') + "}",
                              "nesting deeper than 64"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A list or a map of records reads from text as a record does: the path starts at the element, null at the top
// is refused, and a failure leaves the target as it was.
TEST(JsonRecord, ListsAndMapsOfRecordsReadFromText) {
  // Starts with one element: the successful read must replace it, so the size becomes 2 and not 3.
  std::vector<Inner> list{Inner{"kept", 1}};
  OrderedMap<std::vector<Inner>> map;
  std::string error;
  ASSERT_TRUE(FromText(R"([{"name":"a","count":2},{"name":"b"}])", list, error)) << error;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, "b");
  ASSERT_TRUE(FromText(R"({"x":[{"count":3}],"y":[]})", map, error)) << error;
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[0].first, "x");
  EXPECT_EQ(map[0].second.at(0).count, 3);

  struct Case {
    const char* text;
    const char* error;
  };
  // The last case fails in its second element, after the first has been read, so the size check
  // also shows that a half-read list never reaches the target.
  for (const Case& c : {Case{"null", "expected array, got null"}, Case{"{}", "expected array, got object"},
                        Case{R"([{"name":"a"},{"count":"x"}])", "[1].count: expected integer, got string"}}) {
    EXPECT_FALSE(FromText(c.text, list, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(list.size(), 2u);
  }
  EXPECT_FALSE(FromText("[]", map, error));
  EXPECT_EQ(error, "expected object, got array");
  // The failing value sits directly in the map, so the path starts with the key and has no member
  // name before it.
  EXPECT_FALSE(FromText(R"({"x":5})", map, error));
  EXPECT_EQ(error, R"(["x"]: expected array, got number)");
}

TEST(JsonRecord, TextReaderDecodesEscapesAndSkipsUnknownValues) {
  Sample s;
  std::string error;
  ASSERT_TRUE(FromText(R"( { "skip" : [ {"a":[1,-2.5e3,true,null,"\"x\""]}, {} , [] ] , )"
                       R"("nullable" : "a\u00e9\ud83d\ude00\n\/\\", "list" : [ ] , "byPlayer" : { } , )"
                       R"("big" : 18446744073709551615 } )",
                       s, error))
      << error;
  EXPECT_EQ(s.nullable, std::optional<std::string>("aé😀\n/\\"));
  EXPECT_TRUE(s.list.empty());
  EXPECT_EQ(s.big, UINT64_MAX);
}

} // namespace
} // namespace qb::json
