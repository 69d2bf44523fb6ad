#pragma once

#include <string>

namespace ZKR {
namespace Devices {
// Device tags live in an unnamed namespace: every translation unit that uses
// them has device classes (and the MIC register) of its own.
namespace {

// Ordinary process heap memory; the only device anything is instantiated on.
class Host {
public:
   static std::string getType() { return "Devices::Host"; }
};

} // namespace
} // namespace Devices
} // namespace ZKR
