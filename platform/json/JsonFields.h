// The declarative key list of a JSON record: each record lists its keys, member types and bounds next to its
// members in a static Fields(), which the generic reader and writer of JsonRecord.h walk. No nlohmann include.
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qb::json {

// A JSON object read with its members in wire order, where that order carries meaning (drawings by player).
template <class Value> using OrderedMap = std::vector<std::pair<std::string, Value>>;

// One key of a record. `bound` limits what is read: entries of an array or map, bytes of a string; 0 leaves only
// the document's own bounds (ParseLimits).
template <class Record, class Member> struct Field {
  const char* key;
  Member Record::*member;
  std::size_t bound;
};

template <class Record, class Member>
constexpr Field<Record, Member> F(const char* key, Member Record::*member, std::size_t bound = 0) {
  return {key, member, bound};
}

// The keys in declared order; that order is the written order.
template <class... Fs> constexpr std::tuple<Fs...> FieldList(Fs... fields) { return {fields...}; }

} // namespace qb::json
