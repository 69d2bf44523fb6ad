// vecsum-probe: one call of a five-term sum on two-element vectors written
// with the expression templates, one call of the same sum written as plain
// statements, and the cycle count of each on one line. Arguments are ignored.
#include <iostream>

#include "expressions/VectorAddition.h"
#include "library/Timer.h"
#include "library/containers/Vector.h"
#include "library/containers/VectorView.h"

using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;
using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;

namespace {

// What both probe functions make, fill and release, in the same order: x, y
// and z with both elements set, then the result buffer; at the end the buffer
// is released at once, then z, y and x are destroyed.
struct Operands {
   Operands()
       : x(2)
       , y((fill(x, 1.0), 2))
       , z((fill(y, 2.0), 2)) {
      fill(z, 3.0);
      resultBuffer = new double[2];
   }

   ~Operands() {
      // The sum is never read. This tells the compiler that it may be, so
      // that neither the sum nor the allocations around it are optimised
      // away; it emits no instruction.
      asm volatile("" : : "r"(resultBuffer) : "memory");
      delete[] resultBuffer;
   }

   Operands(const Operands&) = delete;
   Operands& operator=(const Operands&) = delete;

   static void fill(Vector& vector, double value) {
      vector.getData()[0] = value;
      vector.getData()[1] = value;
   }

   Vector x, y, z;
   double* resultBuffer;
};

} // namespace

// The sum x + z + y + z + x, grouped from the left, as an expression over
// views, evaluated into a view of the result buffer.
void expression_temp() {
   Operands o;
   const View x(o.x.getData(), o.x.getSize());
   const View y(o.y.getData(), o.y.getSize());
   const View z(o.z.getData(), o.z.getSize());
   View(o.resultBuffer, 2).evaluateFor(x + z + y + z + x);
}

// The same sum as two plain statements on the element pointers.
void pure_c() {
   Operands o;
   const double* x = o.x.getData();
   const double* y = o.y.getData();
   const double* z = o.z.getData();
   o.resultBuffer[0] = x[0] + z[0] + y[0] + z[0] + x[0];
   o.resultBuffer[1] = x[1] + z[1] + y[1] + z[1] + x[1];
}

int main() {
   ZKR::Timer probeTimer;
   probeTimer.start();
   expression_temp();
   probeTimer.stop();
   const long double expressionCycles = probeTimer.getCPUCycles();

   probeTimer.reset();
   probeTimer.start();
   pure_c();
   probeTimer.stop();
   const long double pureCycles = probeTimer.getCPUCycles();

   std::cout.precision(2);
   std::cout << expressionCycles << "\t" << pureCycles << std::endl;
   return 0;
}
