#pragma once

// The four peer libraries add and scale their vectors with + and * alike;
// they differ in how their vectors are made over placed buffers, in how an
// expression is stored into the result, and in how they spell the product of
// elements and the two reductions, which a Library class gives (Vector, make,
// store, data, product, sum, dot). One kernel per kernel of the tables serves
// them all, instantiated and kept out of line once per library, each in the
// library's own file.

#include "benchmarks/peers/Contender.h"
#include "benchmarks/peers/Machine.h"

#include <memory>

namespace peers {

template <typename Library, typename Vector>
PEERS_NOINLINE void peerTwo(const Vector& a, const Vector& b, Vector& r, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      Library::store(r, a + b);
      barrier();
   }
}

template <typename Library, typename Vector>
PEERS_NOINLINE void peerTen(const Vector& a, const Vector& b, const Vector& c, Vector& r,
                            long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      Library::store(r, a + b + c + c + b + b + a + c + b + a);
      barrier();
   }
}

// The scalar is read anew after every barrier, as the vectors are.
template <typename Library, typename Vector>
PEERS_NOINLINE void peerAxpy(const double& alpha, const Vector& x, Vector& y, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      Library::store(y, alpha * x + y);
      barrier();
   }
}

template <typename Library, typename Vector>
PEERS_NOINLINE void peerProduct(const Vector& x, const Vector& y, Vector& z, long repetitions) {
   for (long k = 0; k < repetitions; ++k) {
      Library::store(z, Library::product(x, y));
      barrier();
   }
}

template <typename Library, typename Vector>
PEERS_NOINLINE double peerSum(const Vector& x, long repetitions) {
   double s = 0;
   for (long k = 0; k < repetitions; ++k) {
      s = Library::sum(x);
      keep(s);
   }
   return s;
}

template <typename Library, typename Vector>
PEERS_NOINLINE double peerDot(const Vector& x, const Vector& y, long repetitions) {
   double s = 0;
   for (long k = 0; k < repetitions; ++k) {
      s = Library::dot(x, y);
      keep(s);
   }
   return s;
}

template <typename Library>
class Peer : public Contender {
public:
   explicit Peer(int n)
       : Contender(true) {
      for (int j = 0; j < 4; ++j)
         v[j] = Library::make(j, n, storage[j]);
   }
   void run(Kernel kernel, long repetitions) override {
      switch (kernel) {
      case Two:
         return peerTwo<Library>(*v[0], *v[1], *v[3], repetitions);
      case Ten:
         return peerTen<Library>(*v[0], *v[1], *v[2], *v[3], repetitions);
      case Axpy:
         return peerAxpy<Library>(alpha, *v[0], *v[3], repetitions);
      case Product:
         return peerProduct<Library>(*v[0], *v[1], *v[3], repetitions);
      case Sum:
         buffer(3)[0] = peerSum<Library>(*v[0], repetitions);
         return;
      case Dot:
         buffer(3)[0] = peerDot<Library>(*v[0], *v[1], repetitions);
         return;
      }
   }
   double* buffer(int which) override { return Library::data(*v[which]); }

private:
   // Placed element storage, for the libraries that take it from outside.
   std::unique_ptr<double[]> storage[4];
   std::unique_ptr<typename Library::Vector> v[4];
};

} // namespace peers
