/*
 * Redirects std::cout and std::cerr into string buffers for the life of an object and puts the old
 * buffers back at its end.
 */
#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Catches what std::cout and std::cerr receive while it lives.
class Capture {
public:
   Capture()
       : oldOut(std::cout.rdbuf(out.rdbuf()))
       , oldErr(std::cerr.rdbuf(err.rdbuf())) {}

   ~Capture() {
      std::cout.rdbuf(oldOut);
      std::cerr.rdbuf(oldErr);
   }

   Capture(const Capture&) = delete;
   Capture& operator=(const Capture&) = delete;

   std::string output() const { return out.str(); }
   std::string errors() const { return err.str(); }

private:
   // Declared before oldOut and oldErr, whose initialisers already use these buffers.
   std::ostringstream out;
   std::ostringstream err;
   std::streambuf* oldOut;
   std::streambuf* oldErr;
};
