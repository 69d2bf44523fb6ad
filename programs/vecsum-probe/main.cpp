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

void fill(Vector& vector, double value) {
   vector.getData()[0] = value;
   vector.getData()[1] = value;
}

// The sum is never read. This tells the compiler that it may be, so that
// neither the sum nor the allocations around it are optimised away; it emits
// no instruction.
void keep(double* resultBuffer) {
   asm volatile("" : : "r"(resultBuffer) : "memory");
}

} // namespace

void expression_temp() {
   Vector x(2);
   fill(x, 1.0);
   Vector y(2);
   fill(y, 2.0);
   Vector z(2);
   fill(z, 3.0);
   double* resultBuffer = new double[2];

   const View vx(x.getData(), x.getSize());
   const View vy(y.getData(), y.getSize());
   const View vz(z.getData(), z.getSize());
   View(resultBuffer, 2).evaluateFor(vx + vz + vy + vz + vx);

   keep(resultBuffer);
   delete[] resultBuffer;
}

void pure_c() {
   Vector x(2);
   fill(x, 1.0);
   Vector y(2);
   fill(y, 2.0);
   Vector z(2);
   fill(z, 3.0);
   double* resultBuffer = new double[2];

   const double* px = x.getData();
   const double* py = y.getData();
   const double* pz = z.getData();
   resultBuffer[0] = px[0] + pz[0] + py[0] + pz[0] + px[0];
   resultBuffer[1] = px[1] + pz[1] + py[1] + pz[1] + px[1];

   keep(resultBuffer);
   delete[] resultBuffer;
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
