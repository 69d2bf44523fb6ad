// Eigen: VectorXd, assignment without the temporary that aliasing would need;
// the product of elements is cwiseProduct, the reductions sum() and dot().
// The vectors are Maps of VectorXd over placed buffers (a VectorXd allocates
// with malloc, out of reach of the placement); the evaluation is the same as
// that of VectorXd, aligned loads and stores included. With a view offset the
// Maps are declared unaligned, and Eigen peels the first elements up to an
// aligned destination, as it does for any Map it cannot prove aligned.

#include "benchmarks/peers/Peer.h"
#include "benchmarks/peers/Placement.h"

#include <Eigen/Core>

namespace peers {

namespace {
template <int Alignment>
struct EigenLibrary {
   using Vector = Eigen::Map<Eigen::VectorXd, Alignment>;
   static std::unique_ptr<Vector> make(int which, int n, std::unique_ptr<double[]>& storage) {
      storage = placedBuffer(which, n);
      return std::make_unique<Vector>(storage.get() + viewOffset, n);
   }
   template <typename Expression>
   static void store(Vector& r, const Expression& e) {
      r.noalias() = e;
   }
   static double* data(Vector& v) { return v.data(); }
   static auto product(const Vector& x, const Vector& y) { return x.cwiseProduct(y); }
   static double sum(const Vector& x) { return x.sum(); }
   static double dot(const Vector& x, const Vector& y) { return x.dot(y); }
};
} // namespace

std::unique_ptr<Contender> makeEigen(int n) {
   if (viewOffset == 0)
      return std::make_unique<Peer<EigenLibrary<Eigen::Aligned64>>>(n);
   return std::make_unique<Peer<EigenLibrary<Eigen::Unaligned>>>(n);
}

} // namespace peers
