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

   // One key on which two runs differ, with the two values.
   struct Difference {
      std::string key;
      std::string first;
      std::string second;
   };

   static bool known(const std::string& key) {
      for (const char* name : names)
         if (key == name)
            return true;
      return false;
   }

   static bool isCondition(const std::string& key) {
      for (std::size_t i = 0; i < conditions; ++i)
         if (key == names[i])
            return true;
      return false;
   }

   // The value of `key` of a run as shown; "unknown" where the readings do
   // not say.
   static std::string value(const Readings& run, const std::string& key) {
      if (key == "binary" && !run.checksum.empty())
         return (run.binary.empty() ? "unknown" : run.binary) + " (" + identity(run, key) + ")";
      return identity(run, key);
   }

   // The value of `key` that runs must share; "unknown" where the readings
   // do not say. Also of "host" and "source", which are shown but never
   // keep runs apart: the binary tells the build, and one build on two
   // machines of one processor measures the same.
   static std::string identity(const Readings& run, const std::string& key) {
      std::string text;
      if (key == "processor")
         text = run.processor;
      else if (key == "compiler")
         text = run.compiler;
      else if (key == "flags")
         text = run.flags;
      else if (key == "repetitions")
         text = std::to_string(run.repetitions);
      else if (key == "label")
         text = run.label;
      else if (key == "host")
         text = run.host;
      else if (key == "source")
         text = run.source;
      else if (key == "binary" && !run.checksum.empty())
         text = std::to_string(run.binarySize) + " bytes, " + run.checksum;
      else if (key == "binary")
         text = run.binary;
      return text.empty() ? "unknown" : text;
   }

   // The first key, in the order of `names` and not named in `across`, on
   // which some run differs from the first run, with the first run's value
   // and the other one.
   static std::optional<Difference> within(const std::vector<Readings>& runs,
                                           const std::vector<std::string>& across = {}) {
      for (const char* key : names) {
         if (named(across, key))
            continue;
         for (const Readings& run : runs)
            if (identity(run, key) != identity(runs.front(), key))
               return Difference{key, value(runs.front(), key), value(run, key)};
      }
      return std::nullopt;
   }

   // Whether the runs are alike, but for the keys named in `across`, and may
   // be pooled in one summary; if not, the first difference on standard
   // error after `program`.
   static bool alike(const std::vector<Readings>& runs, const std::string& program,
                     const std::vector<std::string>& across = {}) {
      const std::optional<Difference> difference = within(runs, across);
      if (!difference)
         return true;
      std::cerr << program << "the runs differ in " << difference->key << ": "
                << Format::quoted(difference->first) << " and "
                << Format::quoted(difference->second)
                << "; summarise them apart, or compare them with vecsum-report compare, or pool "
                   "them with --across "
                << difference->key << "\n";
      return false;
   }

   // Every condition on which the runs of `first` differ from those of
   // `second`, each input alike within itself.
   static std::vector<Difference> between(const std::vector<Readings>& first,
                                          const std::vector<Readings>& second) {
      std::vector<Difference> differences;
      if (first.empty() || second.empty())
         return differences;
      for (std::size_t i = 0; i < conditions; ++i) {
         const char* key = names[i];
         if (identity(first.front(), key) != identity(second.front(), key))
            differences.push_back({key, value(first.front(), key), value(second.front(), key)});
      }
      return differences;
   }

   // Why the runs of BASE and NEW (named `names` in the messages) may not be
   // compared, one message each: a side whose runs differ within it (the
   // first such; in label or binary only where `across` does not name it),
   // else every condition on which the two differ and that `across` does not
   // name. None when they may be compared.
   static std::vector<std::string> unlike(const std::vector<Readings>& base,
                                          const std::vector<Readings>& fresh,
                                          const std::string (&names)[2],
                                          const std::vector<std::string>& across) {
      const char* const labels[2] = {"BASE", "NEW"};
      const std::vector<Readings>* const sides[2] = {&base, &fresh};
      std::vector<std::string> pooledAcross;
      for (const std::string& key : across)
         if (!isCondition(key))
            pooledAcross.push_back(key);
      for (int side = 0; side < 2; ++side)
         if (const auto difference = within(*sides[side], pooledAcross))
            return {std::string("the runs of ") + labels[side] + " (" + names[side] +
                    ") differ in " + difference->key + ": " + Format::quoted(difference->first) +
                    " and " + Format::quoted(difference->second) +
                    (isCondition(difference->key)
                         ? "; only runs alike in " + conditionList() + " are pooled"
                         : "; pool them with --across " + difference->key)};
      std::vector<std::string> messages;
      for (const Difference& difference : between(base, fresh))
         if (!named(across, difference.key))
            messages.push_back("BASE and NEW differ in " + difference.key + ": BASE " +
                               Format::quoted(difference.first) + ", NEW " +
                               Format::quoted(difference.second) +
                               "; compare across it with --across " + difference.key);
      return messages;
   }

   // A message for the first run of `runs` that stands in it twice: the same
   // start time and the same 72 readings, as when one file is given twice or
   // is appended to itself. A second copy would count its run twice and make
   // every interval and p-value look surer than the runs are. None when
   // every run is there once.
   static std::optional<std::string> repeated(const std::vector<Readings>& runs) {
      for (std::size_t later = 1; later < runs.size(); ++later)
         for (std::size_t earlier = 0; earlier < later; ++earlier)
            if (runs[later].taken == runs[earlier].taken &&
                runs[later].sameReadings(runs[earlier])) {
               const std::string at = where(runs[later]), first = where(runs[earlier]);
               return at == first
                          ? at + ": a run read twice (the same file given twice?); give every "
                                 "run once"
                          : at + ": the run read at " + first +
                                " again (the same start time and readings); give every run once";
            }
      return std::nullopt;
   }

   // The keys of `text`, names separated by commas, into `keys`; the first
   // word that is no key when there is one.
   static std::optional<std::string> parse(const std::string& text,
                                           std::vector<std::string>& keys) {
      for (std::string::size_type begin = 0;;) {
         const std::string::size_type comma = text.find(',', begin);
         const std::string key = text.substr(begin, comma - begin);
         if (!known(key))
            return key;
         keys.push_back(key);
         if (comma == std::string::npos)
            return std::nullopt;
         begin = comma + 1;
      }
   }

   // "processor, compiler, flags, repetitions, label or binary".
   static std::string list() { return listOf(count); }

   // "processor, compiler, flags or repetitions".
   static std::string conditionList() { return listOf(conditions); }

private:
   static bool named(const std::vector<std::string>& across, const std::string& key) {
      for (const std::string& name : across)
         if (name == key)
            return true;
      return false;
   }

   static std::string where(const Readings& run) {
      return run.where.empty() ? "a run taken here" : run.where;
   }

   static std::string listOf(std::size_t n) {
      std::string text;
      for (std::size_t i = 0; i < n; ++i)
         text += (i == 0 ? "" : i + 1 == n ? " or " : ", ") + std::string(names[i]);
      return text;
   }
};

} // namespace vecsum
