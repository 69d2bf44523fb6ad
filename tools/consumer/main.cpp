// Three vectors summed into a fourth in one pass, then an array saved to a
// file and loaded back.
#include "expressions/VectorAddition.h"
#include "library/File.h"
#include "library/containers/Array.h"
#include "library/containers/Vector.h"
#include "library/containers/VectorView.h"

#include <cstdio>
#include <iostream>

using Vector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;
using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;
using Array = ZKR::Containers::Array<double, ZKR::Devices::Host, int>;

// A vector holding first, first + 1, first + 2, ... (returned by a move).
Vector ramp(int size, double first) {
   Vector vector(size);
   for (int i = 0; i < size; ++i)
      vector.getData()[i] = first + i;
   return vector;
}

// Views are the operands of +: a pointer and a size, owning nothing.
View view(Vector& vector) {
   return View(vector.getData(), vector.getSize());
}

void print(const char* what, const double* values, int size) {
   std::cout << what << ':';
   for (int i = 0; i < size; ++i)
      std::cout << ' ' << values[i];
   std::cout << '\n';
}

int main() {
   const int n = 6;
   Vector a = ramp(n, 1.0), b = ramp(n, 0.5), c(n), sum(n);
   for (int i = 0; i < n; ++i)
      c.getData()[i] = 100.0;

   // a + b + c only builds a small expression of views; evaluateFor walks the
   // destination once and adds each element's operands from the left.
   view(sum).evaluateFor(view(a) + view(b) + view(c));
   print("a + b + c", sum.getData(), n);

   Array numbers(3);
   numbers.getData()[0] = 1.5;
   numbers.getData()[1] = 3.0;
   numbers.getData()[2] = 25.0;
   Array loaded;
   {
      ZKR::File file("numbers.zkr"); // read and write; created if missing
      if (!numbers.save(file))
         return 1;
      file.seekg(0);
      if (!loaded.load(file))
         return 1;
   }
   std::remove("numbers.zkr");
   print("loaded back", loaded.getData(), loaded.getSize());
   return 0;
}
