#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "programs/common/Format.h"

#ifndef ZKR_VERSION
#define ZKR_VERSION "unknown"
#endif

namespace vecsum {

// The command line of every tool of the project, one convention for all:
//
// - `-h` and `--help` print the usage on standard output and exit 0;
//   `--version` prints the program's name and the project's version;
// - options are `--name value` or `--name=value`; `--` ends the options;
// - every value is checked in full (digits only, within its range, no sign,
//   no junk after it), and no option may be given twice;
// - anything wrong is named in one line on standard error, followed by
//   "try --help", and the exit status is 2.
//
// A program declares its options, calls parse() and goes on when it returns
// `proceed`; otherwise it exits with the status returned.
class CommandLine {
public:
   static constexpr int proceed = -1;
   static constexpr int wrongUsage = 2;

   CommandLine(std::string program, std::string usage)
       : program(std::move(program))
       , usage(std::move(usage)) {}

   // An option without a value: `value` becomes true when it is given.
   void flag(const std::string& name, bool& value) {
      options.push_back({name, "", [&value](const std::string&) {
                            value = true;
                            return true;
                         }});
   }

   // A whole decimal number from `min` to `max`.
   template <typename Integer>
   void count(const std::string& name, long long min, long long max, Integer& value) {
      const std::string what =
          "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
      options.push_back({name, what, [&value, min, max](const std::string& text) {
                            long long read = 0;
                            if (!readWhole(text, max, read) || read < min)
                               return false;
                            value = static_cast<Integer>(read);
                            return true;
                         }});
   }

   // A decimal number in plain notation (digits, at most one point; no sign,
   // no exponent) from `min` to `max`.
   void decimal(const std::string& name, double min, double max, double& value) {
      const std::string what =
          "a decimal number from " + Format::number(min) + " to " + Format::number(max);
      options.push_back({name, what, [&value, min, max](const std::string& text) {
                            double read = 0;
                            if (!readDecimal(text, read) || read < min || read > max)
                               return false;
                            value = read;
                            return true;
                         }});
   }

   // Any non-empty text, such as a file name; `what` describes it.
   void text(const std::string& name, const std::string& what, std::string& value) {
      options.push_back({name, what, [&value](const std::string& text) {
                            if (text.empty())
                               return false;
                            value = text;
                            return true;
                         }});
   }

   // Arguments that are not options are collected here; without this call
   // they are wrong.
   void operands(std::vector<std::string>& into) { rest = &into; }

   // Reads the arguments. Returns `proceed`, or the exit status once --help,
   // --version or a message has been printed.
   int parse(int argc, char** argv) {
      for (int i = 1; i < argc; ++i) {
         std::string argument = argv[i];
         if (argument == "-h" || argument == "--help")
            return print(usage);
         if (argument == "--version")
            return print(program + ' ' + ZKR_VERSION + '\n');
         if (argument == "--" && rest != nullptr) {
            rest->insert(rest->end(), argv + i + 1, argv + argc);
            break;
         }
         if (argument.size() < 2 || argument[0] != '-') {
            if (rest == nullptr)
               return wrong("unexpected argument " + Format::excerpt(argument));
            rest->push_back(argument);
            continue;
         }
         std::string value;
         const std::string::size_type equals = argument.find('=');
         const bool inlineValue = equals != std::string::npos;
         if (inlineValue) {
            value = argument.substr(equals + 1);
            argument.erase(equals);
         }
         const Option* option = find(argument);
         if (option == nullptr)
            return wrong("unknown option " + Format::excerpt(argv[i]));
         if (option->what.empty()) {
            if (inlineValue)
               return wrong(argument + " takes no value");
         } else if (!inlineValue) {
            if (i + 1 == argc)
               return wrong(argument + " needs " + option->what);
            value = argv[++i];
         }
         if (has(argument))
            return wrong(argument + " given twice");
         if (!option->take(value))
            return wrong(argument + " needs " + option->what + ", found " + Format::excerpt(value));
         given.push_back(argument);
      }
      return proceed;
   }

   // Whether option `name` was on the command line.
   bool has(const std::string& name) const {
      for (const std::string& option : given)
         if (option == name)
            return true;
      return false;
   }

   // Names a wrong command line in one line on standard error; returns the
   // exit status for it.
   int wrong(const std::string& what) const {
      std::cerr << program << ": " << what << "; try --help\n";
      return wrongUsage;
   }

private:
   // Writes `text` on standard output: 0, or 1 after a message when it
   // cannot be written (a full disk, a closed pipe).
   int print(const std::string& text) const {
      std::cout << text;
      std::cout.flush();
      if (std::cout)
         return 0;
      const int error = errno;
      std::cerr << program << ": cannot write standard output: " << std::strerror(error) << '\n';
      return 1;
   }

   struct Option {
      std::string name;
      // What the value must be; empty for a flag.
      std::string what;
      std::function<bool(const std::string&)> take;
   };

   const Option* find(const std::string& name) const {
      for (const Option& option : options)
         if (option.name == name)
            return &option;
      return nullptr;
   }

   // Plain decimal digits, no sign, at most `max`.
   static bool readWhole(const std::string& text, long long max, long long& value) {
      if (text.empty() || text.size() > 18)
         return false;
      long long read = 0;
      for (const char c : text) {
         if (c < '0' || c > '9')
            return false;
         read = read * 10 + (c - '0');
      }
      if (read > max)
         return false;
      value = read;
      return true;
   }

   static bool readDecimal(const std::string& text, double& value) {
      bool digits = false, point = false;
      for (const char c : text) {
         if (c >= '0' && c <= '9')
            digits = true;
         else if (c == '.' && !point)
            point = true;
         else
            return false;
      }
      if (!digits || text.size() > 30)
         return false;
      value = std::stod(text);
      return true;
   }

   std::string program;
   std::string usage;
   std::vector<Option> options;
   std::vector<std::string>* rest = nullptr;
   std::vector<std::string> given;
};

} // namespace vecsum
