#pragma once

#include "library/pointers/SmartPointersRegister.h"

namespace ZKR {
namespace Devices {
namespace {

// Many Integrated Core coprocessor. Nothing is instantiated on it; it carries
// the register of smart pointers, built before main and torn down after it.
class MIC {
public:
   static inline Pointers::SmartPointersRegister smartPointersRegister;
};

} // namespace
} // namespace Devices
} // namespace ZKR
