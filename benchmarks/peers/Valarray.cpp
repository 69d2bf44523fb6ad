// std::valarray: its own expression templates (libstdc++); its elements are
// allocated while the placement is set. A valarray owns its elements and
// offers no view of other storage, so it stays at the planned places whatever
// the view offset (the table of buffers shows where it was).

#include "benchmarks/peers/Peer.h"
#include "benchmarks/peers/Placement.h"

#include <valarray>

namespace peers {

namespace {
struct ValarrayLibrary {
   using Vector = std::valarray<double>;
   static std::unique_ptr<Vector> make(int which, int n, std::unique_ptr<double[]>&) {
      auto v = std::make_unique<Vector>();
      const Placed place(which);
      v->resize(n);
      return v;
   }
   template <typename Expression>
   static void store(Vector& r, const Expression& e) {
      r = e;
   }
   static double* data(Vector& v) { return &v[0]; }
   static auto product(const Vector& x, const Vector& y) { return x * y; }
   static double sum(const Vector& x) { return x.sum(); }
   // No dot of its own: the sum of the product, formed without a temporary.
   static double dot(const Vector& x, const Vector& y) { return (x * y).sum(); }
};
} // namespace

std::unique_ptr<Contender> makeValarray(int n) {
   return std::make_unique<Peer<ValarrayLibrary>>(n);
}

} // namespace peers
