#pragma once

// How a fuzz target checks: the sinks that take the place of std::cout and
// std::cerr (so that the messages of a load can be compared), the case being
// tried, and FUZZ_CHECK, which prints both and aborts on a broken
// expectation, so that libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>
#include <ios>
#include <iostream>
#include <streambuf>
#include <string>

namespace fuzz {

// Keeps what a standard stream receives until the next clear(); nothing of it
// reaches the terminal.
class Sink : public std::streambuf {
public:
   const std::string& text() const { return received; }
   void clear() { received.clear(); }

protected:
   int_type overflow(int_type c) override {
      if (!traits_type::eq_int_type(c, traits_type::eof()))
         received.push_back(traits_type::to_char_type(c));
      return traits_type::not_eof(c);
   }

   std::streamsize xsputn(const char* s, std::streamsize n) override {
      received.append(s, static_cast<std::size_t>(n));
      return n;
   }

private:
   std::string received;
};

// The object number `which` of type T, created at its first use and never
// destroyed: the standard streams still point at the sinks when they are
// flushed at exit, and nothing of the harness runs destructors at exit.
template <typename T, int which>
T& lasting() {
   static T* object = new T;
   return *object;
}

inline Sink& out() {
   return lasting<Sink, 0>();
}

inline Sink& err() {
   return lasting<Sink, 1>();
}

inline void captureStandardStreams() {
   std::cout.rdbuf(&out());
   std::cerr.rdbuf(&err());
}

inline void clearMessages() {
   out().clear();
   err().clear();
}

// What is being done to the current input, shown when a check fails.
inline std::string& currentCase() {
   static std::string text;
   return text;
}

[[noreturn]] inline void fail(const char* condition, const char* file, int line) {
   // std::cerr is one of the sinks; stdio still reaches the terminal.
   std::fprintf(stderr,
                "%s:%d: check failed: %s\n  case: %s\n  standard output: \"%s\"\n"
                "  standard error: \"%s\"\n",
                file, line, condition, currentCase().c_str(), out().text().c_str(),
                err().text().c_str());
   std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
   do {                                                                                            \
      if (!(condition))                                                                            \
         ::fuzz::fail(#condition, __FILE__, __LINE__);                                             \
   } while (0)
