// xtensor with its xsimd kernels; noalias, as for Eigen. Its element storage
// comes from the placed allocator (with the view offset before it).

#include "benchmarks/peers/Peer.h"
#include "benchmarks/peers/Placement.h"

#define XTENSOR_DEFAULT_ALLOCATOR(T) peers::PlacedAllocator<T>
#include <xtensor/xmath.hpp>
#include <xtensor/xnoalias.hpp>
#include <xtensor/xtensor.hpp>

namespace peers {

namespace {
struct XtensorLibrary {
   using Vector = xt::xtensor<double, 1>;
   static std::unique_ptr<Vector> make(int which, int n, std::unique_ptr<double[]>&) {
      auto v = std::make_unique<Vector>();
      const Placed place(which);
      *v = Vector::from_shape({static_cast<std::size_t>(n)});
      return v;
   }
   template <typename Expression>
   static void store(Vector& r, const Expression& e) {
      xt::noalias(r) = e;
   }
   static double* data(Vector& v) { return v.data(); }
   static auto product(const Vector& x, const Vector& y) { return x * y; }
   static double sum(const Vector& x) { return xt::sum(x)(); }
   // dot is in xtensor-blas, a library of its own: the sum of the product.
   static double dot(const Vector& x, const Vector& y) { return xt::sum(x * y)(); }
};
} // namespace

std::unique_ptr<Contender> makeXtensor(int n) {
   return std::make_unique<Peer<XtensorLibrary>>(n);
}

} // namespace peers
