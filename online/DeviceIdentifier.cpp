// Reads /etc/machine-id (or the D-Bus copy) once and hashes it with a fixed prefix.
#include "online/DeviceIdentifier.h"

#include "platform/crypto/Digest.h"

#include <chrono>
#include <fstream>
#include <random>
#include <string_view>

namespace qb {

namespace {

std::string ReadMachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string id;
    if (in && std::getline(in, id) && !id.empty()) return id;
  }
  std::random_device device;
  return std::to_string(device()) + ":" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

const std::string& DeviceUniqueIdentifier() {
  static const std::string id = crypto::Md5Hex("quibbo-device:" + ReadMachineId());
  return id;
}

} // namespace qb
