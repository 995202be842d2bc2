// A client-to-server record of the room protocol: its payload is the record's UTF-8 JSON text.
#pragma once

#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <vector>

namespace qb {

class IC2SMsg {
public:
  virtual ~IC2SMsg() = default;
  virtual std::vector<std::uint8_t> ToBytes() const = 0;
};

// The JSON payload of a record that lists its keys in Fields().
template <class T> class C2SRecord : public IC2SMsg {
public:
  std::vector<std::uint8_t> ToBytes() const override {
    const std::string text = json::ToText(static_cast<const T&>(*this));
    return {text.begin(), text.end()};
  }
};

// A message whose payload is empty (no bytes at all).
class C2SEmpty : public IC2SMsg {
public:
  std::vector<std::uint8_t> ToBytes() const override { return {}; }
};

} // namespace qb
