/*
 * Turns what a run tells of a key into text and compares those texts to decide which runs may be
 * pooled or compared. told() makes the text, identity() gives the form that is compared and
 * given() the form shown in messages. within() and between() find the differences on top of these,
 * and alike() and unlike() put them into words for the caller. Nothing is kept between calls, but
 * the results depend on the order of `names`, where the conditions must stand first. repeated()
 * works apart from the keys, on start times and readings.
 */
#include "programs/vecsum-report/input/RunKeys.h"

namespace vecsum {

bool RunKeys::known(const std::string& key) {
   for (const char* name : names)
      if (key == name)
         return true;
   return false;
}

bool RunKeys::isCondition(const std::string& key) {
   for (std::size_t i = 0; i < conditions; ++i)
      if (key == names[i])
         return true;
   return false;
}

std::string RunKeys::Difference::quoted(const std::optional<std::string>& value) {
   return Format::quoted(value.value_or("unknown"));
}

std::optional<std::string> RunKeys::given(const Readings& run, const std::string& key) {
   const std::string text = told(run, key);
   // The path is added for display only, as in "bin/a (1234 bytes, <checksum>)"; identity() leaves
   // it out, so copies of one program under two paths count as the same.
   if (key == "binary" && !run.checksum.empty())
      return (run.binary.empty() ? "unknown" : run.binary) + " (" + text + ")";
   if (text.empty())
      return std::nullopt;
   return text;
}

// Two runs that both lack a value compare equal, while a missing value against a known one is a
// difference.
std::optional<std::string> RunKeys::identity(const Readings& run, const std::string& key) {
   std::string text = told(run, key);
   if (text.empty())
      return std::nullopt;
   return text;
}

std::string RunKeys::told(const Readings& run, const std::string& key) {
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
   return text;
}

std::optional<RunKeys::Difference> RunKeys::within(const std::vector<Readings>& runs,
                                                   const std::vector<std::string>& across) {
   // Keys are the outer loop, so the difference returned belongs to the earliest key, not to the
   // earliest run. Comparing with the first run is enough, since equality to it makes all runs
   // equal; with no runs the inner loop never reaches front().
   for (const char* key : names) {
      if (named(across, key))
         continue;
      for (const Readings& run : runs)
         if (identity(run, key) != identity(runs.front(), key))
            return Difference{key, given(runs.front(), key), given(run, key)};
   }
   return std::nullopt;
}

bool RunKeys::alike(const std::vector<Readings>& runs, const std::string& program,
                    const std::vector<std::string>& across) {
   const std::optional<Difference> difference = within(runs, across);
   if (!difference)
      return true;
   // The message follows `program` directly, so any separator has to be part of that text.
   std::cerr << program << "the runs differ in " << difference->key << ": "
             << Difference::quoted(difference->first) << " and "
             << Difference::quoted(difference->second)
             << "; summarise them apart, or compare them with vecsum-report compare, or pool "
                "them with --across "
             << difference->key << "\n";
   return false;
}

std::vector<RunKeys::Difference> RunKeys::between(const std::vector<Readings>& first,
                                                  const std::vector<Readings>& second) {
   std::vector<Difference> differences;
   if (first.empty() || second.empty())
      return differences;
   // Looks at the first run of each side only, which is why unlike() checks each side with
   // within() beforehand.
   for (std::size_t i = 0; i < conditions; ++i) {
      const char* key = names[i];
      if (identity(first.front(), key) != identity(second.front(), key))
         differences.push_back({key, given(first.front(), key), given(second.front(), key)});
   }
   return differences;
}

std::vector<std::string> RunKeys::unlike(const std::vector<Readings>& base,
                                         const std::vector<Readings>& fresh,
                                         const std::string (&names)[2],
                                         const std::vector<std::string>& across) {
   const char* const labels[2] = {"BASE", "NEW"};
   const std::vector<Readings>* const sides[2] = {&base, &fresh};
   std::vector<std::string> pooledAcross;
   // Naming a condition lets the two sides differ in it, not the runs within one side: {"flags",
   // "label"} leaves {"label"} for pooling.
   for (const std::string& key : across)
      if (!isCondition(key))
         pooledAcross.push_back(key);
   for (int side = 0; side < 2; ++side)
      if (const auto difference = within(*sides[side], pooledAcross))
         return {std::string("the runs of ") + labels[side] + " (" + names[side] + ") differ in " +
                 difference->key + ": " + Difference::quoted(difference->first) + " and " +
                 Difference::quoted(difference->second) +
                 (isCondition(difference->key)
                      ? "; only runs alike in " + conditionList() + " are pooled"
                      : "; pool them with --across " + difference->key)};
   std::vector<std::string> messages;
   for (const Difference& difference : between(base, fresh))
      if (!named(across, difference.key))
         messages.push_back("BASE and NEW differ in " + difference.key + ": BASE " +
                            Difference::quoted(difference.first) + ", NEW " +
                            Difference::quoted(difference.second) +
                            "; compare across it with --across " + difference.key);
   return messages;
}

std::optional<std::string> RunKeys::repeated(const std::vector<Readings>& runs) {
   for (std::size_t later = 1; later < runs.size(); ++later)
      for (std::size_t earlier = 0; earlier < later; ++earlier)
         if (runs[later].taken == runs[earlier].taken && runs[later].sameReadings(runs[earlier])) {
            const std::string at = where(runs[later]), first = where(runs[earlier]);
            return at == first
                       ? at + ": a run read twice (the same file given twice?); give every "
                              "run once"
                       : at + ": the run read at " + first +
                             " again (the same start time and readings); give every run once";
         }
   return std::nullopt;
}

std::optional<std::string> RunKeys::parse(const std::string& text, std::vector<std::string>& keys) {
   for (std::string::size_type begin = 0;;) {
      const std::string::size_type comma = text.find(',', begin);
      // At the last word `comma` is npos, and substr cuts the huge length off at the end of the
      // text. For "label,binary" the words start at 0 and 6. An empty word, as after a trailing
      // comma, is returned as unknown, with the keys before it already appended.
      const std::string key = text.substr(begin, comma - begin);
      if (!known(key))
         return key;
      keys.push_back(key);
      if (comma == std::string::npos)
         return std::nullopt;
      begin = comma + 1;
   }
}

bool RunKeys::named(const std::vector<std::string>& across, const std::string& key) {
   for (const std::string& name : across)
      if (name == key)
         return true;
   return false;
}

std::string RunKeys::where(const Readings& run) {
   return run.where.empty() ? "a run taken here" : run.where;
}

std::string RunKeys::listOf(std::size_t n) {
   std::string text;
   for (std::size_t i = 0; i < n; ++i)
      text += (i == 0 ? "" : i + 1 == n ? " or " : ", ") + std::string(names[i]);
   return text;
}

} // namespace vecsum
