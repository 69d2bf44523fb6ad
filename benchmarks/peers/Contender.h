#pragma once

// What every contender does: the two sums of vecsum-bench over its own four
// buffers (a, b, c and the result), a given number of times.

#include <memory>

// Kernels stay out of line, one call per batch of repetitions, so that the
// compiler sees each of them alone.
#define PEERS_NOINLINE __attribute__((noinline))

namespace peers {

constexpr double FillA = 1.5, FillB = 3.0, FillC = 25.0;
constexpr int Sizes[] = {10, 100, 510, 515, 2000, 5000};
constexpr int SizeCount = sizeof(Sizes) / sizeof(Sizes[0]);
enum Sum { Two, Ten };
constexpr const char* SumNames[] = {"sum of 2 vectors (a + b)",
                                    "sum of 10 vectors (a + b + c + c + b + b + a + c + b + a)"};

// The reference: one element after the other, strictly from the left.
inline double reference(Sum sum, double a, double b, double c) {
   return sum == Two ? a + b : a + b + c + c + b + b + a + c + b + a;
}

class Contender {
public:
   explicit Contender(bool isPeer)
       : isPeer(isPeer) {}
   virtual ~Contender() = default;
   virtual void run(Sum sum, long repetitions) = 0;
   // Element storage of a, b, c and the result, n elements each (past the
   // view offset).
   virtual double* buffer(int which) = 0;
   const bool isPeer; // one of the four other libraries
};

// The contenders, in the order of the tables.
enum Who { ZKR_ET, EIGEN, VALARRAY, XTENSOR, ARMADILLO, LOOP, LIMIT, Count };
extern const char* const Names[Count];

// A contender for vectors of n elements, its buffers placed (Placement.h).
std::unique_ptr<Contender> make(Who who, int n);

// One per file.
std::unique_ptr<Contender> makeZkr(int n);
// The bytes of one vector of ZKR's blocked evaluation in this build.
int zkrVectorBytes();
std::unique_ptr<Contender> makeEigen(int n);
std::unique_ptr<Contender> makeValarray(int n);
std::unique_ptr<Contender> makeXtensor(int n);
std::unique_ptr<Contender> makeArmadillo(int n);
std::unique_ptr<Contender> makePlainLoop(int n);
std::unique_ptr<Contender> makeLimitKernel(int n);

} // namespace peers
