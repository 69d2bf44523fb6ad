// ZKR: views of the library's vectors, the expression formed anew in every
// repetition and evaluated by evaluateFor.

#include "benchmarks/peers/Contender.h"
#include "benchmarks/peers/Machine.h"
#include "benchmarks/peers/Placement.h"
#include "expressions/VectorAddition.h"
#include "library/containers/BlockEvaluator.h"
#include "library/containers/Vector.h"
#include "library/containers/VectorView.h"

namespace peers {

namespace {
using ZkrVector = ZKR::Containers::Vector<double, ZKR::Devices::Host, int>;
using ZkrView = ZKR::Containers::VectorView<double, ZKR::Devices::Host, int>;

// The views are made once, with the view offset; every repetition copies
// them (their pointers and sizes loaded anew after the barrier), forms the
// expression and evaluates it.
PEERS_NOINLINE void zkrTwo(const ZkrView& a, const ZkrView& b, const ZkrView& r, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      ZkrView out = r;
      out.evaluateFor(a + b);
      barrier();
   }
}

PEERS_NOINLINE void zkrTen(const ZkrView& a, const ZkrView& b, const ZkrView& c, const ZkrView& r,
                           long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      ZkrView out = r;
      const ZkrView va = a, vb = b, vc = c;
      out.evaluateFor(va + vb + vc + vc + vb + vb + va + vc + vb + va);
      barrier();
   }
}

// The library's vectors, only their elements placed (the vectors themselves
// stay with the other small objects), with the view offset before the n
// elements.
struct Vectors {
   explicit Vectors(int n) {
      for (int j = 0; j < 4; ++j) {
         const Placed place(j);
         v[j].setSize(n + viewOffset);
      }
   }
   ZkrView view(int which) {
      return ZkrView(v[which].getData() + viewOffset, v[which].getSize() - viewOffset);
   }
   ZkrVector v[4];
};

class Zkr : public Contender {
public:
   explicit Zkr(int n)
       : Contender(false)
       , vectors(n)
       , views{vectors.view(0), vectors.view(1), vectors.view(2), vectors.view(3)} {}
   void run(Sum sum, long repetitions) override {
      if (sum == Two)
         zkrTwo(views[0], views[1], views[3], repetitions);
      else
         zkrTen(views[0], views[1], views[2], views[3], repetitions);
   }
   double* buffer(int which) override { return views[which].getData(); }

private:
   Vectors vectors;
   const ZkrView views[4]; // beside the vectors, in one or two cache lines
};
} // namespace

int zkrVectorBytes() {
   return ZKR::Containers::BlockVectorBytes;
}

std::unique_ptr<Contender> makeZkr(int n) {
   return std::make_unique<Zkr>(n);
}

} // namespace peers
