// Arbitrary bytes for load() and boundLoad() of a Vector that starts Empty,
// Owning or Shared.
#include "fuzz/harness/ContainerTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
   fuzz::captureStandardStreams();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   const fuzz::Bytes input(reinterpret_cast<const char*>(data), size);
   fuzz::fuzzContainer<fuzz::Vector>(input);
   return 0;
}
