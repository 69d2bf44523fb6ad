#pragma once

// The four peer libraries add their vectors with + alike; they differ in how
// their vectors are made over placed buffers and in how an expression is
// stored into the result, which a Library class gives (Vector, make, store,
// data). One kernel per sum serves them all, instantiated and kept out of
// line once per library, each in the library's own file.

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

template <typename Library>
class Peer : public Contender {
public:
   explicit Peer(int n)
       : Contender(true) {
      for (int j = 0; j < 4; ++j)
         v[j] = Library::make(j, n, storage[j]);
   }
   void run(Sum sum, long repetitions) override {
      if (sum == Two)
         peerTwo<Library>(*v[0], *v[1], *v[3], repetitions);
      else
         peerTen<Library>(*v[0], *v[1], *v[2], *v[3], repetitions);
   }
   double* buffer(int which) override { return Library::data(*v[which]); }

private:
   // Placed element storage, for the libraries that take it from outside.
   std::unique_ptr<double[]> storage[4];
   std::unique_ptr<typename Library::Vector> v[4];
};

} // namespace peers
