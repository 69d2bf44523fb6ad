// Armadillo: vec over placed buffers (its own allocator uses posix_memalign,
// and in-object storage up to 16 elements), fixed in size. The product of
// elements is %, the reductions accu and dot (which hands vectors of more than
// 32 elements to the BLAS that Armadillo was built with).

#include "benchmarks/peers/Peer.h"
#include "benchmarks/peers/Placement.h"

#include <armadillo>

namespace peers {

namespace {
struct ArmadilloLibrary {
   using Vector = arma::vec;
   static std::unique_ptr<Vector> make(int which, int n, std::unique_ptr<double[]>& storage) {
      storage = placedBuffer(which, n);
      return std::make_unique<Vector>(storage.get() + viewOffset, n, false, true);
   }
   template <typename Expression>
   static void store(Vector& r, const Expression& e) {
      r = e;
   }
   static double* data(Vector& v) { return v.memptr(); }
   static auto product(const Vector& x, const Vector& y) { return x % y; }
   static double sum(const Vector& x) { return arma::accu(x); }
   static double dot(const Vector& x, const Vector& y) { return arma::dot(x, y); }
};
} // namespace

std::unique_ptr<Contender> makeArmadillo(int n) {
   return std::make_unique<Peer<ArmadilloLibrary>>(n);
}

} // namespace peers
