// ZKR: views of the library's vectors, the expression formed anew in every
// repetition and evaluated by evaluateFor, or reduced by sum and dot (found
// unqualified, by argument-dependent lookup).

#include "benchmarks/peers/Contender.h"
#include "benchmarks/peers/Machine.h"
#include "benchmarks/peers/Placement.h"
#include "expressions/Expressions.h"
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

// The scalar read anew in every repetition, as the views are.
PEERS_NOINLINE void zkrAxpy(const double& alpha, const ZkrView& x, const ZkrView& y,
                            long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      ZkrView out = y;
      const ZkrView vx = x, vy = y;
      out.evaluateFor(alpha * vx + vy);
      barrier();
   }
}

PEERS_NOINLINE void zkrProduct(const ZkrView& x, const ZkrView& y, const ZkrView& z,
                               long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      ZkrView out = z;
      const ZkrView vx = x, vy = y;
      out.evaluateFor(vx * vy);
      barrier();
   }
}

PEERS_NOINLINE double zkrSum(const ZkrView& x, long repetitions) {
   double s = 0;
   for (long k = 0; k < repetitions; ++k) {
      const ZkrView vx = x;
      s = sum(vx);
      keep(s);
   }
   return s;
}

PEERS_NOINLINE double zkrDot(const ZkrView& x, const ZkrView& y, long repetitions) {
   double s = 0;
   for (long k = 0; k < repetitions; ++k) {
      const ZkrView vx = x, vy = y;
      s = dot(vx, vy);
      keep(s);
   }
   return s;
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
   void run(Kernel kernel, long repetitions) override {
      switch (kernel) {
      case Two:
         return zkrTwo(views[0], views[1], views[3], repetitions);
      case Ten:
         return zkrTen(views[0], views[1], views[2], views[3], repetitions);
      case Axpy:
         return zkrAxpy(alpha, views[0], views[3], repetitions);
      case Product:
         return zkrProduct(views[0], views[1], views[3], repetitions);
      case Sum:
         buffer(3)[0] = zkrSum(views[0], repetitions);
         return;
      case Dot:
         buffer(3)[0] = zkrDot(views[0], views[1], repetitions);
         return;
      }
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

ZkrReductions zkrReduce(const double* x, const double* y, int n) {
   // Views of what is only read.
   const ZkrView vx(const_cast<double*>(x), n), vy(const_cast<double*>(y), n);
   return ZkrReductions{sum(vx), dot(vx, vy), sum(vx * vy)};
}

std::unique_ptr<Contender> makeZkr(int n) {
   return std::make_unique<Zkr>(n);
}

} // namespace peers
