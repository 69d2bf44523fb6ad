// OutputFile: made before the results exist, written whole, never left empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "programs/vecsum-report/system/OutputFile.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using vecsum::OutputFile;

bool exists(const std::string& path) {
   return std::filesystem::exists(path);
}

// The constructor only checks that the destination can be written. The name appears with the first
// write, so a program that stops before it has results leaves no file behind.
TEST(OutputFile, AMissingFileGetsItsNameOnlyWithItsFirstWrite) {
   const ScratchDirectory scratch;
   const std::string path = scratch.path("results.txt");
   {
      OutputFile file(path);
      ASSERT_TRUE(file.good()) << file.failure();
      EXPECT_FALSE(exists(path));
      ASSERT_TRUE(file.write("first\n"));
      // Read while the file is still open: a write has to reach the file by the time it returns,
      // not wait for close().
      EXPECT_EQ(scratch.read("results.txt"), "first\n");
      ASSERT_TRUE(file.write("second\n"));
      EXPECT_TRUE(file.close());
   }
   EXPECT_EQ(scratch.read("results.txt"), "first\nsecond\n");
   {
      // Opened and destroyed without a write: the destructor must not leave an empty file either.
      OutputFile never(scratch.path("never.txt"));
      ASSERT_TRUE(never.good()) << never.failure();
   }
   EXPECT_FALSE(exists(scratch.path("never.txt")));
}

TEST(OutputFile, AnExistingFileIsReplacedByTheFirstWriteOrKeptWhenAskedOrUnwritten) {
   struct Case {
      const char* what;
      bool keep;
      bool write;
      const char* expected;
   };
   // The first write decides what happens to the old text: without keepContents() "old\n" becomes
   // "new\n", with it "old\nnew\n". With no write at all, opening alone must not truncate.
   for (const Case& c : {Case{"replaced", false, true, "new\n"},
                         Case{"kept, then appended to", true, true, "old\nnew\n"},
                         Case{"left as it is without a write", false, false, "old\n"}}) {
      const ScratchDirectory scratch;
      const std::string path = scratch.write("results.txt", "old\n");
      {
         // No close() here: the end of the block destroys the file, and the checks below see what
         // the destructor leaves.
         OutputFile file(path);
         ASSERT_TRUE(file.good()) << c.what << ": " << file.failure();
         EXPECT_TRUE(file.regular()) << c.what;
         EXPECT_EQ(file.contents(), "old\n") << c.what;
         // Called before the first write, which would otherwise replace the old text.
         if (c.keep)
            file.keepContents();
         if (c.write) {
            EXPECT_TRUE(file.write("new\n")) << c.what;
         }
      }
      ASSERT_TRUE(exists(path)) << c.what;
      EXPECT_EQ(scratch.read("results.txt"), c.expected) << c.what;
   }
}

TEST(OutputFile, ADestinationThatCannotBeMadeFailsWhenOpenedAndNamesWhy) {
   const ScratchDirectory scratch;
   const std::string fifo = scratch.path("fifo");
   ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
   struct Case {
      std::string path;
      std::string failure;
   };
   // Three ways to fail at opening: a directory that does not exist, a path that is itself a
   // directory, and a FIFO nobody reads, where an ordinary blocking open would hang the test.
   for (const Case& c :
        {Case{scratch.path("missing/results.txt"), "cannot write " +
                                                       scratch.path("missing/results.txt") +
                                                       ": No such file or directory"},
         Case{scratch.path(""), "cannot write " + scratch.path("") + ": Is a directory"},
         Case{fifo, "cannot write " + fifo + ": it is a FIFO that no program reads"}}) {
      OutputFile file(c.path);
      EXPECT_FALSE(file.good()) << c.path;
      EXPECT_EQ(file.failure(), c.failure);
      EXPECT_FALSE(file.write("text")) << c.path;
      EXPECT_FALSE(file.close()) << c.path;
   }
}

TEST(OutputFile, AFailedWriteIsNamedAndEveryLaterWriteFails) {
   // /dev/full opens like any device but fails each write with ENOSPC, so the error can only show
   // at the write and good() turns from true to false there.
   OutputFile full("/dev/full");
   ASSERT_TRUE(full.good()) << full.failure();
   EXPECT_FALSE(full.regular());
   EXPECT_FALSE(full.write("text"));
   EXPECT_FALSE(full.good());
   EXPECT_EQ(full.failure(), "cannot write /dev/full: No space left on device");
}

TEST(OutputFile, OneFileUnderTwoNamesIsTheSameFile) {
   const ScratchDirectory scratch;
   const std::string path = scratch.write("a.txt", "a\n");
   // A hard link gives one inode a second name, so comparing the paths would miss it.
   ASSERT_EQ(link(path.c_str(), scratch.path("b.txt").c_str()), 0);
   scratch.write("c.txt", "c\n");
   OutputFile a(path), b(scratch.path("b.txt")), c(scratch.path("c.txt"));
   EXPECT_TRUE(a.sameFile(b));
   EXPECT_FALSE(a.sameFile(c));
   // Two files not made yet are the same file only under the same name.
   OutputFile missing(scratch.path("new.txt")), again(scratch.path("./new.txt")),
       other(scratch.path("other.txt"));
   // With no inode to compare yet, the names must still match although they are spelled
   // differently, with and without "./".
   EXPECT_TRUE(missing.sameFile(again));
   EXPECT_FALSE(missing.sameFile(other));
}

TEST(OutputFile, AFileOpenHereIsRefusedToAnotherProcessWithItsNumber) {
   const ScratchDirectory scratch;
   const std::string path = scratch.write("results.txt", "old\n");
   OutputFile mine(path);
   ASSERT_TRUE(mine.good()) << mine.failure();
   // Taken before the fork, because getpid() in the child would give the child's own number.
   const pid_t self = getpid();
   const pid_t child = fork();
   ASSERT_GE(child, 0);
   if (child == 0) {
      // The child inherits `mine` through the fork, yet opening the path anew must still be
      // refused.
      OutputFile theirs(path);
      const bool refused =
          !theirs.good() && theirs.failure().rfind("cannot write " + path +
                                                       ": another program is writing it (process " +
                                                       std::to_string(self),
                                                   0) == 0;
      // The verdict travels as the exit status, since a failed expectation in the child would not
      // reach the parent's test result. _exit also keeps the child from running the destructors of
      // the scratch directory and of `mine`.
      _exit(refused ? 0 : 1);
   }
   int status = 0;
   ASSERT_EQ(waitpid(child, &status, 0), child);
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
   EXPECT_EQ(scratch.read("results.txt"), "old\n");
}

} // namespace
