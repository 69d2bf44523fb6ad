#pragma once

// The fuzz target of a plain ZKR::Object: load() and boundLoad() of
// arbitrary bytes from a file and from a pipe, each followed by a save and a
// load of what was saved.

#include "fuzz/harness/Check.h"
#include "fuzz/harness/Expectation.h"
#include "fuzz/harness/Media.h"
#include "library/File.h"
#include "library/Object.h"
#include "tests/support/ObjectFileEncoder.h"

#include <string>

namespace fuzz {

inline void fuzzObject(const Bytes& input) {
   inputFile().assign(input);
   for (Medium medium : {Medium::File, Medium::Pipe}) {
      for (bool bound : {false, true}) {
         currentCase() = std::string("Object ") + (bound ? "boundLoad" : "load") + " from a " +
                         toString(medium);
         ZKR::File file;
         if (!openInput(medium, input, file))
            continue;
         ZKR::Object object;
         clearMessages();
         const bool result = bound ? object.boundLoad(file) : object.load(file);
         checkReport(expect(input, "Object", false, medium == Medium::File, -1), result, file,
                     medium);

         currentCase() += ", then saved and loaded again";
         scratchFile().assign(Bytes());
         {
            ZKR::File saved;
            scratchFile().open(saved);
            FUZZ_CHECK(object.save(saved));
         }
         FUZZ_CHECK(scratchFile().contents() == ObjectFileEncoder::header("Object"));
         ZKR::File again;
         scratchFile().open(again);
         clearMessages();
         FUZZ_CHECK(object.load(again));
         FUZZ_CHECK(out().text().empty() && err().text().empty());
      }
   }
}

} // namespace fuzz
