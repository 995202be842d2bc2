// The device's unique identifier as the cloud functions receive it: 32 lower-case hex digits derived from the
// machine id, so the raw machine id never leaves the device.
#pragma once

#include <string>

namespace qb {

// Stable per machine; when no machine id can be read, stable for the life of the process.
const std::string& DeviceUniqueIdentifier();

} // namespace qb
