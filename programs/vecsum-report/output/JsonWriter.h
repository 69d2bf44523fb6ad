#pragma once

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "programs/common/Format.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-report/output/ContextLines.h"
#include "programs/vecsum-report/summary/Precision.h"
#include "programs/vecsum-report/summary/Summary.h"

namespace vecsum {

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
   static void write(std::ostream& out, const Summary& summary);

   static void paired(std::ostream& out, const Summary& summary, const Summary::Ratio& ratio,
                      int sum, int size);

   // The lines of the context as one object, its members indented by four.
   // A value not known is null.
   static void context(std::ostream& out, const std::vector<ContextLines::Line>& lines);

   // A figure of `summary` at the precision of its readings, or null.
   static std::string number(const Summary& summary, long double value);

   // A figure at the precision of the readings it comes from, or null.
   static std::string number(const Precision& precision, long double value);

   // A JSON number, or null for a value that is not finite.
   static std::string number(long double value);

   // A JSON string.
   static std::string string(const std::string& text);
};

} // namespace vecsum
