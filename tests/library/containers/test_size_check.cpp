// The size check of evaluateFor, which only builds without NDEBUG have: this
// file is compiled with assertions on, whatever the build type.
#ifdef NDEBUG
#undef NDEBUG
#endif

#include "expressions/VectorAddition.h"
#include "library/containers/VectorView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;

// Each operand of an expression in turn one element shorter than the
// destination: the assertion names the fault before anything is read.
TEST(SizeCheckDeathTest, AnyOperandShorterThanTheDestinationIsCaught) {
   std::vector<double> a(16, 1.0), b(16, 2.0), c(16, 3.0), out(16);
   for (int shorter = 0; shorter < 3; ++shorter) {
      const View va(a.data(), shorter == 0 ? 15 : 16), vb(b.data(), shorter == 1 ? 15 : 16),
          vc(c.data(), shorter == 2 ? 15 : 16);
      View destination(out.data(), 16);
      EXPECT_DEATH(destination.evaluateFor(va + vb + vc + va), "shorter than the destination")
          << "operand " << shorter;
   }
   EXPECT_DEATH(View(out.data(), 16).evaluateFor(View(a.data(), 15)),
                "shorter than the destination")
       << "a copy of one view";
}

TEST(SizeCheck, OperandsAtLeastAsLongAsTheDestinationPass) {
   std::vector<double> a(16, 1.0), b(20, 2.0), out(16, 0.0);
   View destination(out.data(), 16);
   destination.evaluateFor(View(a.data(), 16) + View(b.data(), 20));
   EXPECT_EQ(out, std::vector<double>(16, 3.0));
   // An empty destination checks nothing: no operand is read.
   View(out.data(), 0).evaluateFor(View(nullptr, 0) + View(b.data(), 20));
   View(out.data(), -1).evaluateFor(View(nullptr, -5) + View(b.data(), 20));
   EXPECT_EQ(out, std::vector<double>(16, 3.0));
}

} // namespace
