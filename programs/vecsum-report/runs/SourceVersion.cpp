// The version of the source, in a translation unit of its own: the build
// writes vecsum-source-version.h anew only when git describe gives another
// version, and then only this file is compiled again.
#include "vecsum-source-version.h"

namespace vecsum {

const char* sourceVersion() {
   return VECSUM_SOURCE;
}

} // namespace vecsum
