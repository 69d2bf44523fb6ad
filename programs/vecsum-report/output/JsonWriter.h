#pragma once

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/common/Utf8.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {
namespace {

// The summary as one JSON document:
//   {"context": {"processor": ..., "runs": 5, ..., "tsc_ghz": 2.6},
//    "cells": [{"vectors": 2, "style": "dynamic vectors", "size": 10, "runs": 5,
//               "cycles_per_element": {"median": ..., "min": ..., "max": ...},
//               "ns_per_element": {...}, "noise_pct": ..., "noisy": false,
//               "cpu_coarse": false}, ...],
//    "ratios": [{"vectors": 2, "size": 10, "dynamic_over_pure_c": ...,
//                "overloaded_over_dynamic": ..., "dynamic_over_pure_c_per_run": ...,
//                "dynamic_over_pure_c_low": ..., ..., "overloaded_over_pure_c": ...,
//                "overloaded_over_pure_c_per_run": ..., ...}, ...]}
// with the same names and figures as the tab-separated table; a figure that
// is not a finite number is null.
class JsonWriter {
public:
   static void write(std::ostream& out, const Summary& summary) {
      out << "{\n  \"context\": ";
      context(out, summary.context());
      out << ",\n  \"cells\": [";
      const char* separator = "\n";
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int style = 0; style < Layout::styleCount; ++style)
            for (int size = 0; size < Layout::sizeCount; ++size) {
               const Summary::Cell& cell = summary.cell(sum, style, size);
               out << separator << "    {\"vectors\": " << Layout::vectors[sum]
                   << ", \"style\": " << string(Layout::styleName(style))
                   << ", \"size\": " << Layout::size(size) << ", \"runs\": " << cell.cycles.count();
               for (const Summary::Measure& measure : Summary::measures) {
                  out << ", " << string(measure.name) << ": {";
                  for (const Summary::Statistic& statistic : Summary::statistics)
                     out << (&statistic == Summary::statistics ? "" : ", ")
                         << string(statistic.name) << ": "
                         << (Summary::shown(cell, measure)
                                 ? number(summary, ((cell.*measure.statistics).*statistic.value)())
                                 : "null");
                  out << '}';
               }
               out << ", \"noise_pct\": " << number(summary, cell.noise())
                   << ", \"noisy\": " << (cell.noisy() ? "true" : "false")
                   << ", \"cpu_coarse\": " << (cell.coarse ? "true" : "false") << '}';
               separator = ",\n";
            }
      out << "\n  ],\n  \"ratios\": [";
      separator = "\n";
      for (int sum = 0; sum < Layout::sumCount; ++sum)
         for (int size = 0; size < Layout::sizeCount; ++size) {
            out << separator << "    {\"vectors\": " << Layout::vectors[sum]
                << ", \"size\": " << Layout::size(size);
            for (const Summary::Ratio& ratio : Summary::ratios)
               out << ", " << string(ratio.name) << ": "
                   << number(summary, summary.ratio(ratio, sum, size));
            for (const Summary::Ratio& ratio : Summary::ratios)
               paired(out, summary, ratio, sum, size);
            for (const Summary::Ratio& ratio : Summary::costs)
               if (!Summary::listed(ratio)) {
                  out << ", " << string(ratio.name) << ": "
                      << number(summary, summary.ratio(ratio, sum, size));
                  paired(out, summary, ratio, sum, size);
               }
            out << '}';
            separator = ",\n";
         }
      out << "\n  ]\n}\n";
   }

   static void paired(std::ostream& out, const Summary& summary, const Summary::Ratio& ratio,
                      int sum, int size) {
      const Summary::PairedRatio& paired = summary.perRun(ratio, sum, size);
      const std::string name = ratio.name;
      out << ", " << string(name + "_per_run") << ": " << number(summary, paired.estimate) << ", "
          << string(name + "_low") << ": " << number(summary, paired.low) << ", "
          << string(name + "_high") << ": " << number(summary, paired.high);
   }

   // The lines of the context as one object, its members indented by four.
   static void context(std::ostream& out, const std::vector<Summary::Field>& fields) {
      out << "{";
      const char* separator = "\n";
      for (const Summary::Field& field : fields) {
         out << separator << "    " << string(field.key) << ": ";
         switch (field.kind) {
         case Summary::Field::Text:
            out << string(field.value);
            break;
         case Summary::Field::Number:
            out << field.value;
            break;
         case Summary::Field::Missing:
            out << "null";
            break;
         }
         separator = ",\n";
      }
      out << "\n  }";
   }

   // A figure of `summary` at the precision of its readings, or null.
   static std::string number(const Summary& summary, long double value) {
      return std::isfinite(value) ? summary.number(value) : "null";
   }

   // A figure at the precision of the readings it comes from, or null.
   static std::string number(const Precision& precision, long double value) {
      return std::isfinite(value) ? precision.number(value) : "null";
   }

   // A JSON number, or null for a value that is not finite.
   static std::string number(long double value) {
      return std::isfinite(value) ? Format::number(value) : "null";
   }

   // A JSON string of `text` as shown (Utf8::shown): valid UTF-8, whatever
   // bytes it was.
   static std::string string(const std::string& text) {
      std::string result = "\"";
      for (const char c : Utf8::shown(text)) {
         if (c == '"' || c == '\\') {
            result += '\\';
            result += c;
         } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            result += escape;
         } else {
            result += c;
         }
      }
      return result + "\"";
   }
};

} // namespace
} // namespace vecsum
