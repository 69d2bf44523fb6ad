#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/OutputFile.h"
#include "programs/vecsum-report/input/Readings.h"
#include "programs/vecsum-report/input/ReadingsReader.h"
#include "programs/vecsum-report/input/RunKeys.h"
#include "programs/vecsum-report/input/SavedReadings.h"

namespace vecsum {
namespace {

// The destination of --save (and --save-base, --save-new): never replaced
// by mistake. An existing regular file that holds saved readings gets the
// new runs after its own, provided they are alike (RunKeys); one that holds
// anything else, or runs unlike the new ones, is refused unless --force
// allows replacing it. An empty file, a pipe or a device is simply written.
class SaveFile {
public:
   enum Status { opened = 0, cannotWrite = 1, refused = 2 };

   // Opens `path` into `file`. `existing` gets the runs the file holds, to
   // which the new ones are appended; `message` what went wrong (or, when
   // runs are appended, a notice to show).
   static Status open(std::optional<OutputFile>& file, const std::string& path, bool force,
                      std::vector<Readings>& existing, std::string& message) {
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
         file.reset();
         return refused;
      }
      file->keepContents();
      existing = runs;
      message = "appending to " + path + ", which holds " + std::to_string(runs.size()) +
                (runs.size() == 1 ? " run" : " runs");
      return opened;
   }

   // Writes `block`, the saved readings of `run`, to `file`, the file
   // `path`. When another program (one that does not claim names) made a
   // file of that name between the opening and this first write, the runs
   // are not dropped: they go after that file's own when it holds runs
   // alike to `run` (or nothing), under its lock; otherwise the file keeps
   // them under a name of its own beside it, PATH.1 or the next free one.
   // `notice` then says which; `beside` becomes true in the second case
   // (the runs are not where they were asked to go). False when nothing
   // could be written (see file->failure()).
   static bool write(std::optional<OutputFile>& file, const std::string& path,
                     const std::string& block, const Readings& run, std::string& notice,
                     bool& beside) {
      if (file->write(block))
         return true;
      if (!file->nameTaken())
         return false;
      std::optional<OutputFile> other;
      std::vector<Readings> existing;
      std::string message;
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

   // Why `run` may not go after the runs `existing` of the file `path`;
   // empty when it may.
   static std::string unlike(const std::vector<Readings>& existing, const Readings& run,
                             const std::string& path) {
      if (existing.empty())
         return "";
      std::vector<Readings> all = existing;
      all.push_back(run);
      const std::optional<RunKeys::Difference> difference = RunKeys::within(all);
      if (!difference)
         return "";
      return "cannot save to " + path + ": its runs differ from these in " + difference->key +
             " (" + Format::quoted(difference->first) + " there, " +
             Format::quoted(difference->second) + " here); --force replaces them";
   }
};

} // namespace
} // namespace vecsum
