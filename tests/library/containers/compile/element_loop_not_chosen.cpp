// An expression type that gives its elements through operator[] but is
// neither a view, a scalar nor a node: the blocked loop cannot take it, and
// evaluateFor must say so at compile time rather than fall back to the
// element loop unseen. Compiled by the test twice: as it is, it must fail
// with that message; with CHOOSE_THE_ELEMENT_LOOP, which adds the line that
// chooses the element loop, it must compile.
#include "expressions/Expressions.h"

using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;

struct Ramp {
#ifdef CHOOSE_THE_ELEMENT_LOOP
   using Evaluation = ZKR::Containers::ElementLoop;
#endif
   double operator[](int i) const {
      return 0.5 * i;
   }
};

void evaluate(View destination) {
   destination.evaluateFor(Ramp{});
}
