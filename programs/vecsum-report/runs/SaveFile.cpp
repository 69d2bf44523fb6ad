/*
 * Guards what a save file already holds, both when it is opened and when its name turns out to be
 * taken. open() decides from the contents whether new runs may follow, and unlike() compares keys
 * once there is a new run to compare. write() falls back on both after losing the name: it joins
 * the other program's file if the runs are alike, and otherwise looks for a numbered name beside
 * it.
 */
#include "programs/vecsum-report/runs/SaveFile.h"

namespace vecsum {

SaveFile::Status SaveFile::open(std::optional<OutputFile>& file, const std::string& path,
                                bool force, std::vector<Readings>& existing, std::string& message) {
   file.emplace(path);
   if (!file->good()) {
      message = file->failure();
      return cannotWrite;
   }
   if (force || !file->regular())
      return opened;
   const std::string text = file->contents();
   if (text.empty())
      return opened;
   std::istringstream in(text);
   std::vector<Readings> runs;
   const std::optional<ParseError> error =
       text.rfind(SavedReadings::magic, 0) == 0
           ? ReadingsReader().read(in, path, runs)
           : ParseError{path, 1, Format::quoted(SavedReadings::magic),
                        Format::excerpt(text.substr(0, text.find('\n')))};
   if (error) {
      message = "cannot save to " + path + ": it holds something other than saved readings (" +
                error->message() + "); --force replaces it";
      // After a refusal `file` is empty, whereas after cannotWrite it still holds the output that
      // failed.
      file.reset();
      return refused;
   }
   file->keepContents();
   existing = runs;
   message = "appending to " + path + ", which holds " + std::to_string(runs.size()) +
             (runs.size() == 1 ? " run" : " runs");
   return opened;
}

bool SaveFile::write(std::optional<OutputFile>& file, const std::string& path,
                     const std::string& block, const Readings& run, std::string& notice,
                     bool& beside) {
   if (file->write(block))
      return true;
   if (!file->nameTaken())
      return false;
   std::optional<OutputFile> other;
   std::vector<Readings> existing;
   std::string message;
   // Force is false here, so a file that the other program filled with something else is refused,
   // not replaced. The write stands last in the condition: the block goes there only once the runs
   // are known to be alike.
   if (open(other, path, false, existing, message) == opened && other->regular() &&
       unlike(existing, run, path).empty() && other->write(block)) {
      notice = "another program made " + path + " meanwhile; " +
               (existing.empty() ? std::string("these runs are written to it")
                                 : "these runs go after the " + std::to_string(existing.size()) +
                                       (existing.size() == 1 ? " run" : " runs") + " it holds");
      file.reset();
      file.emplace(std::move(*other));
      return true;
   }
   // For base.txt this tries base.txt.1, base.txt.2 and so on up to base.txt.999; the first name
   // that nameAs() accepts ends the search.
   for (int number = 1; number < 1000; ++number) {
      const std::string name = path + "." + std::to_string(number);
      if (file->nameAs(name)) {
         notice = "another program made " + path +
                  " meanwhile, holding something else; these runs are kept in " + name;
         beside = true;
         return true;
      }
   }
   return false;
}

std::string SaveFile::unlike(const std::vector<Readings>& existing, const Readings& run,
                             const std::string& path) {
   if (existing.empty())
      return "";
   std::vector<Readings> all = existing;
   all.push_back(run);
   const std::optional<RunKeys::Difference> difference = RunKeys::within(all);
   if (!difference)
      return "";
   return "cannot save to " + path + ": its runs differ from these in " + difference->key + " (" +
          RunKeys::Difference::quoted(difference->first) + " there, " +
          RunKeys::Difference::quoted(difference->second) + " here); --force replaces them";
}

} // namespace vecsum
