// A node that offers its operands, getLeft() and getRight(), but does not name
// its operation: evaluateFor must refuse it at compile time, since the
// evaluator cannot know what the node does with its operands. Compiled by the
// test twice: as it is, it must fail with the message of evaluateFor; with
// NAME_THE_OPERATION, which adds the missing line, it must compile.
#include "expressions/VectorAddition.h"
#include "library/containers/VectorView.h"

using View = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;

struct Minus {
   template <typename Left, typename Right>
   static auto apply(const Left& left, const Right& right) {
      return left - right;
   }
};

class Difference {
public:
#ifdef NAME_THE_OPERATION
   using Operation = Minus;
#endif
   Difference(const View& left, const View& right)
       : left(left)
       , right(right) {}
   double operator[](int i) const {
      return left[i] - right[i];
   }
   const View& getLeft() const {
      return left;
   }
   const View& getRight() const {
      return right;
   }

private:
   View left;
   View right;
};

void evaluate(View destination, const View& a, const View& b) {
   destination.evaluateFor(Difference(a, b));
   destination.evaluateFor(VectorAddition<Difference, View>(Difference(a, b), a)); // within a sum
}
