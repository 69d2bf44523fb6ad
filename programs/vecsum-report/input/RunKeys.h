#pragma once

#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/vecsum-report/input/Readings.h"

namespace vecsum {
namespace {

// What makes two runs alike enough to pool or to compare: the processor, the
// compiler, the flags and the repetitions. Runs that differ in any of them
// measure different things, and a median over them, or a ratio between them,
// means nothing unless that difference is the very point.
class RunKeys {
public:
   static constexpr const char* names[] = {"processor", "compiler", "flags", "repetitions"};
   static constexpr std::size_t count = sizeof names / sizeof names[0];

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

   // The value of `key` of a run; "unknown" where the readings do not say.
   static std::string value(const Readings& run, const std::string& key) {
      std::string text;
      if (key == "processor")
         text = run.processor;
      else if (key == "compiler")
         text = run.compiler;
      else if (key == "flags")
         text = run.flags;
      else if (key == "repetitions")
         text = std::to_string(run.repetitions);
      return text.empty() ? "unknown" : text;
   }

   // The first key, in the order of `names`, on which some run differs from
   // the first run, with the first run's value and the other one.
   static std::optional<Difference> within(const std::vector<Readings>& runs) {
      for (const char* key : names)
         for (const Readings& run : runs)
            if (value(run, key) != value(runs.front(), key))
               return Difference{key, value(runs.front(), key), value(run, key)};
      return std::nullopt;
   }

   // Whether the runs are alike and may be pooled in one summary; if not,
   // the first difference on standard error after `program`.
   static bool alike(const std::vector<Readings>& runs, const std::string& program) {
      const std::optional<Difference> difference = within(runs);
      if (!difference)
         return true;
      std::cerr << program << "the runs differ in " << difference->key << ": "
                << Format::quoted(difference->first) << " and "
                << Format::quoted(difference->second)
                << "; summarise them apart, or compare them with vecsum-report compare\n";
      return false;
   }

   // Every key on which the runs of `first` differ from those of `second`,
   // each input alike within itself.
   static std::vector<Difference> between(const std::vector<Readings>& first,
                                          const std::vector<Readings>& second) {
      std::vector<Difference> differences;
      if (first.empty() || second.empty())
         return differences;
      for (const char* key : names) {
         const std::string a = value(first.front(), key), b = value(second.front(), key);
         if (a != b)
            differences.push_back({key, a, b});
      }
      return differences;
   }

   // Why the runs of BASE and NEW (named `names` in the messages) may not be
   // compared, one message each: a side whose runs differ within it (the
   // first such), else every key on which the two differ and that `across`
   // does not name. None when they may be compared.
   static std::vector<std::string> unlike(const std::vector<Readings>& base,
                                          const std::vector<Readings>& fresh,
                                          const std::string (&names)[2],
                                          const std::vector<std::string>& across) {
      const char* const labels[2] = {"BASE", "NEW"};
      const std::vector<Readings>* const sides[2] = {&base, &fresh};
      for (int side = 0; side < 2; ++side)
         if (const auto difference = within(*sides[side]))
            return {std::string("the runs of ") + labels[side] + " (" + names[side] +
                    ") differ in " + difference->key + ": " + Format::quoted(difference->first) +
                    " and " + Format::quoted(difference->second) + "; only runs alike in " +
                    list() + " are pooled"};
      std::vector<std::string> messages;
      for (const Difference& difference : between(base, fresh)) {
         bool compared = false;
         for (const std::string& key : across)
            compared = compared || key == difference.key;
         if (!compared)
            messages.push_back("BASE and NEW differ in " + difference.key + ": BASE " +
                               Format::quoted(difference.first) + ", NEW " +
                               Format::quoted(difference.second) +
                               "; compare across it with --across " + difference.key);
      }
      return messages;
   }

   // "processor, compiler, flags or repetitions".
   static std::string list() {
      std::string text;
      for (std::size_t i = 0; i < count; ++i)
         text += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::string(names[i]);
      return text;
   }
};

} // namespace
} // namespace vecsum
