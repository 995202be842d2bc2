// Generic reading and writing of records that declare their keys with Fields() (JsonFields.h).
// Reading: unknown keys are ignored; a missing key, or null for a member that is not std::optional, leaves the
// member at its default-constructed value (zero, false, empty); std::optional members tell null and absence apart
// from empty. A value of the wrong type, an integer out of the member's range, or a string, array or map over its
// bound fails the whole record, with the path of what failed. Writing: keys in declared order, enumerations as
// their integers, an empty std::optional as null.
#pragma once

#include "platform/json/Json.h"
#include "platform/json/JsonFields.h"
#include "platform/json/JsonTextReader.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qb::json {

template <class T>
concept Record = requires { T::Fields(); };

namespace detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsOrderedMap : std::false_type {};
template <class V> struct IsOrderedMap<std::vector<std::pair<std::string, V>>> : std::true_type {};

// Where a read failed: the path is built while unwinding, so a successful read costs nothing for it.
struct ReadFailure {
  std::string path;
  std::string what;
  void Prefix(std::string_view part) { path.insert(0, part); }
};

inline bool Fail(ReadFailure& failure, std::string what) {
  failure.what = std::move(what);
  return false;
}

// A float32 member refuses numbers beyond its range rather than turning them into infinity.
template <class F> bool ReadFloating(double v, F& out, ReadFailure& failure) {
  if (std::fabs(v) > static_cast<double>(std::numeric_limits<F>::max()))
    return Fail(failure, "number out of range");
  out = static_cast<F>(v);
  return true;
}

// --- Reading (FromText, and FromJson through it): straight from the text, without a value tree. ---

using Token = JsonTextReader::Token;

inline bool Syntax(JsonTextReader& r, ReadFailure& failure) { return Fail(failure, r.Error()); }

inline bool TypeError(JsonTextReader& r, Token token, std::string_view expected, ReadFailure& failure) {
  if (token == Token::End || token == Token::Invalid) {
    r.Fail(token == Token::End ? "unexpected end of text" : "invalid value");
    return Syntax(r, failure);
  }
  return Fail(failure,
              std::string("expected ").append(expected).append(", got ").append(JsonTextReader::TypeName(token)));
}

template <class I> bool ReadIntegerText(JsonTextReader& r, I& out, ReadFailure& failure) {
  std::string_view number;
  bool integral = false;
  if (!r.ReadNumber(number, integral)) return Syntax(r, failure);
  const char* begin = number.data();
  const char* end = begin + number.size();
  if (integral) {
    if (number.front() == '-') {
      std::int64_t v = 0;
      if (std::from_chars(begin, end, v).ec != std::errc()) return Fail(failure, "number is not an integer in range");
      if constexpr (std::is_unsigned_v<I>) {
        return Fail(failure, "integer out of range");
      } else {
        if (v < std::numeric_limits<I>::min()) return Fail(failure, "integer out of range");
        out = static_cast<I>(v);
        return true;
      }
    }
    std::uint64_t v = 0;
    if (std::from_chars(begin, end, v).ec != std::errc()) return Fail(failure, "number is not an integer in range");
    if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return Fail(failure, "integer out of range");
    out = static_cast<I>(v);
    return true;
  }
  double v = 0;
  if (std::from_chars(begin, end, v).ec != std::errc()) {
    r.Fail("number overflow");
    return Syntax(r, failure);
  }
  if (!(std::trunc(v) == v) || v < static_cast<double>(std::numeric_limits<I>::min()) ||
      v >= std::ldexp(1.0, std::numeric_limits<I>::digits))
    return Fail(failure, "number is not an integer in range");
  out = static_cast<I>(v);
  return true;
}

template <class T> bool ReadText(JsonTextReader& r, T& out, std::size_t bound, ReadFailure& failure);

// The element count is not known until the closing bracket: start with room for a room's players, so that short
// lists take one allocation.
constexpr std::size_t InitialCapacity(std::size_t bound) { return bound != 0 && bound < 16 ? bound : 16; }

template <Record T, std::size_t I> bool ReadFieldText(JsonTextReader& r, T& out, ReadFailure& failure) {
  constexpr auto field = std::get<I>(T::Fields());
  if (ReadText(r, out.*(field.member), field.bound, failure)) return true;
  failure.Prefix(std::string(".") + field.key);
  return false;
}

template <Record T> struct FieldTable {
  using Reader = bool (*)(JsonTextReader&, T&, ReadFailure&);
  struct Entry {
    std::string_view key;
    Reader read;
  };
  static constexpr std::size_t size = std::tuple_size_v<decltype(T::Fields())>;
  template <std::size_t... I> static constexpr std::array<Entry, size> Make(std::index_sequence<I...>) {
    return {{Entry{std::get<I>(T::Fields()).key, &ReadFieldText<T, I>}...}};
  }
  static constexpr std::array<Entry, size> entries = Make(std::make_index_sequence<size>());
};

template <Record T> bool ReadRecordText(JsonTextReader& r, T& out, ReadFailure& failure) {
  const Token token = r.Peek();
  if (token != Token::Object) return TypeError(r, token, "object", failure);
  bool more = false;
  if (!r.BeginObject(more)) return Syntax(r, failure);
  constexpr auto& entries = FieldTable<T>::entries;
  constexpr std::size_t count = FieldTable<T>::size;
  std::size_t expected = 0; // keys usually come in declared order: look there first
  std::string scratch;
  while (more) {
    std::string_view key;
    if (!r.ReadKey(key, scratch)) return Syntax(r, failure);
    std::size_t found = count;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = expected + k < count ? expected + k : expected + k - count;
      if (entries[i].key == key) {
        found = i;
        break;
      }
    }
    if (found == count) {
      if (!r.SkipValue()) return Syntax(r, failure);
    } else {
      if (!entries[found].read(r, out, failure)) return false;
      expected = found + 1;
    }
    if (!r.NextMember(more)) return Syntax(r, failure);
  }
  return true;
}

template <class T> bool ReadText(JsonTextReader& r, T& out, std::size_t bound, ReadFailure& failure) {
  const Token token = r.Peek();
  if (token == Token::Null) {
    if (!r.ReadLiteral()) return Syntax(r, failure);
    if constexpr (IsOptional<T>::value) out.reset();
    else out = T{};
    return true;
  }
  if constexpr (IsOptional<T>::value) {
    typename T::value_type value{};
    if (!ReadText(r, value, bound, failure)) return false;
    out = std::move(value);
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (token != Token::True && token != Token::False) return TypeError(r, token, "boolean", failure);
    if (!r.ReadLiteral()) return Syntax(r, failure);
    out = token == Token::True;
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    if (token != Token::Number) return TypeError(r, token, "integer", failure);
    std::underlying_type_t<T> value{};
    if (!ReadIntegerText(r, value, failure)) return false;
    out = static_cast<T>(value);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    if (token != Token::Number) return TypeError(r, token, "integer", failure);
    return ReadIntegerText(r, out, failure);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (token != Token::Number) return TypeError(r, token, "number", failure);
    std::string_view number;
    bool integral = false;
    if (!r.ReadNumber(number, integral)) return Syntax(r, failure);
    double v = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), v).ec != std::errc()) {
      r.Fail("number overflow");
      return Syntax(r, failure);
    }
    return ReadFloating(v, out, failure);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (token != Token::String) return TypeError(r, token, "string", failure);
    if (!r.ReadString(out)) return Syntax(r, failure);
    if (bound != 0 && out.size() > bound) return Fail(failure, "string over its bound of " + std::to_string(bound));
    return true;
  } else if constexpr (IsOrderedMap<T>::value) {
    if (token != Token::Object) return TypeError(r, token, "object", failure);
    bool more = false;
    if (!r.BeginObject(more)) return Syntax(r, failure);
    out.clear();
    if (more) out.reserve(InitialCapacity(bound));
    std::string scratch;
    while (more) {
      if (bound != 0 && out.size() == bound) return Fail(failure, "map over its bound of " + std::to_string(bound));
      std::string_view key;
      if (!r.ReadKey(key, scratch)) return Syntax(r, failure);
      auto& entry = out.emplace_back(std::string(key), typename T::value_type::second_type{});
      if (!ReadText(r, entry.second, 0, failure)) {
        failure.Prefix("[\"" + entry.first + "\"]");
        return false;
      }
      if (!r.NextMember(more)) return Syntax(r, failure);
    }
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (token != Token::Array) return TypeError(r, token, "array", failure);
    bool more = false;
    if (!r.BeginArray(more)) return Syntax(r, failure);
    out.clear();
    if (more) out.reserve(InitialCapacity(bound));
    while (more) {
      if (bound != 0 && out.size() == bound) return Fail(failure, "array over its bound of " + std::to_string(bound));
      out.emplace_back();
      if (!ReadText(r, out.back(), 0, failure)) {
        failure.Prefix("[" + std::to_string(out.size() - 1) + "]");
        return false;
      }
      if (!r.NextElement(more)) return Syntax(r, failure);
    }
    return true;
  } else {
    static_assert(Record<T>, "member type has no JSON form");
    out = T{};
    return ReadRecordText(r, out, failure);
  }
}

// float32 values are written with the fewest digits that read back as the same float (0.1f as 0.1), not as the
// digits of the widened double: the double of those digits. `v` is finite.
inline double FloatAsDouble(float v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  double d = 0;
  std::from_chars(buffer, end, d);
  return d;
}

template <class T> Json Write(const T& value) {
  if constexpr (IsOptional<T>::value) {
    return value ? Write(*value) : Json(nullptr);
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<std::underlying_type_t<T>>(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return std::isfinite(value) ? Json(FloatAsDouble(value)) : Json(nullptr);
  } else if constexpr (std::is_same_v<T, double>) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
  } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (IsOrderedMap<T>::value) {
    Json object = Json::object();
    for (const auto& [key, item] : value) object[key] = Write(item);
    return object;
  } else if constexpr (IsVector<T>::value) {
    Json array = Json::array();
    for (const auto& item : value) array.push_back(Write(item));
    return array;
  } else {
    static_assert(Record<T>, "member type has no JSON form");
    Json object = Json::object();
    std::apply([&](const auto&... field) { (object.emplace(field.key, Write(value.*(field.member))), ...); },
               T::Fields());
    return object;
  }
}

// --- Writing text (WriteText, ToText): straight into the text, without a value tree; the bytes of Dump(Write()). ---

template <Record T> constexpr bool HasDistinctKeys() {
  return std::apply(
      [](const auto&... field) {
        const std::array<std::string_view, sizeof...(field)> keys{std::string_view(field.key)...};
        for (std::size_t i = 0; i < std::size(keys); ++i)
          for (std::size_t j = i + 1; j < std::size(keys); ++j)
            if (keys[i] == keys[j]) return false;
        return true;
      },
      T::Fields());
}

template <class I> void AppendInteger(I value, std::string& out) {
  char buffer[24];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

template <class T> void AppendText(const T& value, std::string& out) {
  if constexpr (IsOptional<T>::value) {
    if (value) AppendText(*value, out);
    else out += "null";
  } else if constexpr (std::is_enum_v<T>) {
    AppendInteger(static_cast<std::underlying_type_t<T>>(value), out);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, float>) {
    if (std::isfinite(value)) AppendDouble(FloatAsDouble(value), out);
    else out += "null";
  } else if constexpr (std::is_same_v<T, double>) {
    if (std::isfinite(value)) AppendDouble(value, out);
    else out += "null";
  } else if constexpr (std::is_integral_v<T>) {
    AppendInteger(value, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    AppendString(value, out);
  } else if constexpr (IsOrderedMap<T>::value) {
    // As in a JSON object, a key given twice is one member, at its first place, with its last value.
    out += '{';
    bool first = true;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string& key = value[i].first;
      bool earlier = false;
      for (std::size_t k = 0; k < i && !earlier; ++k) earlier = value[k].first == key;
      if (earlier) continue;
      std::size_t last = i;
      for (std::size_t k = i + 1; k < value.size(); ++k)
        if (value[k].first == key) last = k;
      if (!first) out += ',';
      first = false;
      AppendString(key, out);
      out += ':';
      AppendText(value[last].second, out);
    }
    out += '}';
  } else if constexpr (IsVector<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ',';
      first = false;
      AppendText(static_cast<const typename T::value_type&>(item), out);
    }
    out += ']';
  } else {
    static_assert(Record<T>, "member type has no JSON form");
    static_assert(HasDistinctKeys<T>(), "a record names each key once");
    out += '{';
    bool first = true;
    std::apply(
        [&](const auto&... field) {
          ((out += first ? "" : ",", first = false, AppendString(field.key, out), out += ':',
            AppendText(value.*(field.member), out)),
           ...);
        },
        T::Fields());
    out += '}';
  }
}

} // namespace detail

// The record's compact text (see Dump) written into `out`, which it replaces; `out` keeps its memory, so a buffer
// reused for records of one kind stops allocating once it has grown to their length.
template <Record T> void WriteText(const T& record, std::string& out) {
  out.clear();
  detail::AppendText(record, out);
}

// The record as a JSON object, keys in declared order.
template <Record T> Json ToJson(const T& record) { return detail::Write(record); }

// The record's compact text (see Dump).
template <Record T> std::string ToText(const T& record) {
  std::string text;
  WriteText(record, text);
  return text;
}

// Reads the record (or a list or map of records) straight from JSON text, with the checks of Parse (size, nesting,
// syntax, UTF-8) and without building a value tree. On failure `out` is unchanged and `error` names the path and
// what failed, for example `Paints["p1"][2]: expected string, got number`. A list or map must be one: null is
// refused at the top.
template <class T> bool FromText(std::string_view text, T& out, std::string& error, const ParseLimits& limits = {}) {
  JsonTextReader reader(text, limits);
  if (!reader.Start()) {
    error = reader.Error();
    return false;
  }
  detail::ReadFailure failure;
  T value{};
  bool ok = false;
  if constexpr (Record<T>) {
    ok = detail::ReadRecordText(reader, value, failure);
  } else {
    static_assert(detail::IsVector<T>::value || detail::IsOrderedMap<T>::value, "FromText reads records, lists and maps");
    const detail::Token token = reader.Peek();
    const bool list = detail::IsVector<T>::value && !detail::IsOrderedMap<T>::value;
    if (token != (list ? detail::Token::Array : detail::Token::Object))
      ok = detail::TypeError(reader, token, list ? "array" : "object", failure);
    else
      ok = detail::ReadText(reader, value, 0, failure);
  }
  if (ok && !reader.Finish()) ok = detail::Syntax(reader, failure);
  if (!ok) {
    // A record's path starts at a member (".name"), a list's or map's at an element ("[1]").
    const std::string_view path = std::string_view(failure.path).substr(failure.path.starts_with('.') ? 1 : 0);
    error = path.empty() ? failure.what : std::string(path) + ": " + failure.what;
    return false;
  }
  out = std::move(value);
  return true;
}

// Reads a record from a JSON value by the same reader and rules as FromText, over the value's text: there is one
// set of reading rules. The value is in memory already, so its size is not bounded again.
template <Record T> bool FromJson(const Json& j, T& out, std::string& error) {
  ParseLimits limits;
  limits.maxBytes = std::numeric_limits<std::size_t>::max();
  return FromText(Dump(j), out, error, limits);
}

} // namespace qb::json
