#include "expressions/VectorAddition.h"
#include "library/containers/Vector.h"
#include "library/containers/VectorView.h"

#include <iostream>

int main() {
   using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;
   using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;
   Vector x(3), y(3), sum(3);
   for (int i = 0; i < 3; ++i) {
      x.getData()[i] = i;
      y.getData()[i] = 0.5;
   }
   View(sum.getData(), 3).evaluateFor(View(x.getData(), 3) + View(y.getData(), 3));
   std::cout << sum.getData()[0] << ' ' << sum.getData()[1] << ' ' << sum.getData()[2] << '\n';
   return 0;
}
