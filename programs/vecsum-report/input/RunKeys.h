#pragma once

#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/vecsum-report/input/Readings.h"

namespace vecsum {

// What makes two runs alike enough to pool or to compare.
//
// The conditions, processor, compiler, flags and repetitions: runs that differ
// in any of them measure different things, and a median over them, or a ratio
// between them, means nothing unless that difference is the very point.
//
// The identity, label and binary (the program file, told by its size and
// checksum, not its path): runs of another label or another program are
// another set of runs. The two sides of a comparison may differ in them (that
// is what is compared), but the runs pooled into a summary or into one side
// may not, unless --across names the key.
class RunKeys {
public:
   static constexpr const char* names[] = {"processor",   "compiler", "flags",
                                           "repetitions", "label",    "binary"};
   static constexpr std::size_t count = sizeof names / sizeof names[0];
   // The first `conditions` names are the conditions, the rest the identity.
   static constexpr std::size_t conditions = 4;

   // One key on which two runs differ, with the two values (none where the
   // readings do not say).
   struct Difference {
      std::string key;
      std::optional<std::string> first;
      std::optional<std::string> second;

      // A value as the messages show it, in quotes; unknown where not told.
      static std::string quoted(const std::optional<std::string>& value);
   };

   static bool known(const std::string& key);

   static bool isCondition(const std::string& key);

   // The value of `key` of a run as shown; none where the readings do not
   // say. A binary known by its checksum alone is shown with its path
   // unknown.
   static std::optional<std::string> given(const Readings& run, const std::string& key);

   // The value of `key` that runs must share; none where the readings do
   // not say. Also of "host" and "source", which are shown but never keep
   // runs apart: the binary tells the build, and one build on two machines
   // of one processor measures the same.
   static std::optional<std::string> identity(const Readings& run, const std::string& key);

   // The first key, in the order of `names` and not named in `across`, on
   // which some run differs from the first run, with the first run's value
   // and the other one.
   static std::optional<Difference> within(const std::vector<Readings>& runs,
                                           const std::vector<std::string>& across = {});

   // Whether the runs are alike, but for the keys named in `across`, and may
   // be pooled in one summary; if not, the first difference on standard
   // error after `program`.
   static bool alike(const std::vector<Readings>& runs, const std::string& program,
                     const std::vector<std::string>& across = {});

   // Every condition on which the runs of `first` differ from those of
   // `second`, each input alike within itself.
   static std::vector<Difference> between(const std::vector<Readings>& first,
                                          const std::vector<Readings>& second);

   // Why the runs of BASE and NEW (named `names` in the messages) may not be
   // compared, one message each: a side whose runs differ within it (the
   // first such; in label or binary only where `across` does not name it),
   // else every condition on which the two differ and that `across` does not
   // name. None when they may be compared.
   static std::vector<std::string> unlike(const std::vector<Readings>& base,
                                          const std::vector<Readings>& fresh,
                                          const std::string (&names)[2],
                                          const std::vector<std::string>& across);

   // A message for the first run of `runs` that stands in it twice: the same
   // start time and the same 72 readings, as when one file is given twice or
   // is appended to itself. A second copy would count its run twice and make
   // every interval and p-value look surer than the runs are. None when
   // every run is there once.
   static std::optional<std::string> repeated(const std::vector<Readings>& runs);

   // The keys of `text`, names separated by commas, into `keys`; the first
   // word that is no key when there is one.
   static std::optional<std::string> parse(const std::string& text, std::vector<std::string>& keys);

   // "processor, compiler, flags, repetitions, label or binary".
   static std::string list() { return listOf(count); }

   // "processor, compiler, flags or repetitions".
   static std::string conditionList() { return listOf(conditions); }

private:
   // What the readings say of `key`; empty where they do not.
   static std::string told(const Readings& run, const std::string& key);

   static bool named(const std::vector<std::string>& across, const std::string& key);

   static std::string where(const Readings& run);

   static std::string listOf(std::size_t n);
};

} // namespace vecsum
