#pragma once

#include <vector>

#include "expressions/VectorAddition.h"
#include "library/containers/Vector.h"
#include "library/containers/VectorView.h"
#include "programs/common/Layout.h"
#include "programs/vecsum-bench/OverloadedOps.h"

// Internal linkage, like the device tags these types are built on: every
// program that includes this has its own copy.
namespace vecsum {
namespace {

using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;
using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;

// Everything one repetition of any kernel works on, for one size.
struct Operands {
   Vector& a;
   Vector& b;
   Vector& c;
   Vector& result;
   // The view of `result` that "dynamic vectors" evaluates into, made before
   // the measurement starts.
   View destination;
   const std::vector<double>& stdA;
   const std::vector<double>& stdB;
   const std::vector<double>& stdC;
   std::vector<double>& stdResult2;
   std::vector<double>& stdResult10;
};

// One repetition of one sum in one style. Every style adds the ten-term sum
// in the same order, grouped from the left: a b c c b b a c b a.
template <Style style, Sum sum>
struct Kernel;

// Hand-written loops over the raw element storage.
template <>
struct Kernel<PureC, TwoVectors> {
   static void run(Operands& o) {
      const double* a = o.a.getData();
      const double* b = o.b.getData();
      double* result = o.result.getData();
      const int n = o.result.getSize();
      for (int i = 0; i < n; ++i)
         result[i] = a[i] + b[i];
   }
};

template <>
struct Kernel<PureC, TenVectors> {
   static void run(Operands& o) {
      const double* a = o.a.getData();
      const double* b = o.b.getData();
      const double* c = o.c.getData();
      double* result = o.result.getData();
      const int n = o.result.getSize();
      for (int i = 0; i < n; ++i)
         result[i] = a[i] + b[i] + c[i] + c[i] + b[i] + b[i] + a[i] + c[i] + b[i] + a[i];
   }
};

// Expression templates: the sum is formed anew over views in every
// repetition and evaluated in one pass into the destination view.
template <>
struct Kernel<DynamicVectors, TwoVectors> {
   static void run(Operands& o) {
      const View a(o.a.getData(), o.a.getSize());
      const View b(o.b.getData(), o.b.getSize());
      o.destination.evaluateFor(a + b);
   }
};

template <>
struct Kernel<DynamicVectors, TenVectors> {
   static void run(Operands& o) {
      const View a(o.a.getData(), o.a.getSize());
      const View b(o.b.getData(), o.b.getSize());
      const View c(o.c.getData(), o.c.getSize());
      o.destination.evaluateFor(a + b + c + c + b + b + a + c + b + a);
   }
};

// The allocating operator+ on standard vectors: one temporary per +.
template <>
struct Kernel<OverloadedOps, TwoVectors> {
   static void run(Operands& o) { o.stdResult2 = o.stdA + o.stdB; }
};

template <>
struct Kernel<OverloadedOps, TenVectors> {
   static void run(Operands& o) {
      const auto& a = o.stdA;
      const auto& b = o.stdB;
      const auto& c = o.stdC;
      o.stdResult10 = a + b + c + c + b + b + a + c + b + a;
   }
};

} // namespace
} // namespace vecsum
