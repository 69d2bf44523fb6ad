#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/vecsum-report/input/Readings.h"

namespace vecsum {

// The significant digits that readings carry, and figures given to no more:
// 2 when some run comes from a report of the benchmark (it prints its readings
// at precision 2), otherwise `fullDigits` (saved readings are exact). The
// summary and the comparison both follow it.
class Precision {
public:
   static constexpr int fullDigits = 6;

   // Of `runs` and `more`: the fewest digits of any run.
   explicit Precision(const std::vector<Readings>& runs, const std::vector<Readings>& more = {}) {
      for (const std::vector<Readings>* side : {&runs, &more})
         for (const Readings& run : *side)
            if (run.digits > 0 && (fewest == 0 || run.digits < fewest))
               fewest = run.digits;
   }

   int digits() const { return fewest == 0 ? fullDigits : fewest; }

   // A figure at the precision of the readings (at most `most` digits).
   std::string number(long double value, int most = fullDigits) const {
      return Format::number(value, std::min(most, digits()));
   }

private:
   int fewest = 0; // 0: full precision
};

} // namespace vecsum
