#pragma once

// What every contender does: the kernels below over its own four buffers (a,
// b, c and the result), a given number of times.

#include <memory>

// Kernels stay out of line, one call per batch of repetitions, so that the
// compiler sees each of them alone.
#define PEERS_NOINLINE __attribute__((noinline))

namespace peers {

constexpr double FillA = 1.5, FillB = 3.0, FillC = 25.0;
// The scalar of axpy, read from the contender in every repetition.
constexpr double FillAlpha = 0.5;
constexpr int Sizes[] = {10, 100, 510, 515, 2000, 5000};
constexpr int SizeCount = sizeof(Sizes) / sizeof(Sizes[0]);

// The kernels, in the order of the tables: the two sums of vecsum-bench, then
// axpy (y = alpha * x + y, with x the buffer a and y the result), the product
// of elements (z = x * y: the result from a and b), and the two reductions,
// sum(x) of a and dot(x, y) of a and b, whose value goes into the first
// element of the result after the repetitions.
enum Kernel { Two, Ten, Axpy, Product, Sum, Dot };
constexpr int KernelCount = 6;

// What a kernel is, for the tables and the floor: its operations per element.
struct KernelInfo {
   const char* title; // a heading
   const char* label; // the kernel in a cell's name
   int loads;         // distinct vectors read
   int stores;        // vectors written
   int additions;
   int multiplications;
   bool reduction; // a value, not a vector
};
constexpr KernelInfo Kernels[KernelCount] = {
    {"sum of 2 vectors (a + b)", "2 vectors", 2, 1, 1, 0, false},
    {"sum of 10 vectors (a + b + c + c + b + b + a + c + b + a)", "10 vectors", 3, 1, 9, 0, false},
    {"axpy (y = alpha * x + y, alpha a scalar)", "axpy", 2, 1, 1, 1, false},
    {"product of elements (z = x * y)", "product", 2, 1, 0, 1, false},
    {"sum of the elements (sum(x))", "sum", 1, 0, 1, 0, true},
    {"dot product (dot(x, y))", "dot", 2, 0, 1, 1, true},
};

// The reference of an element-wise kernel: element i of the result from
// element i of a, b, c, the result before (axpy's y) and the scalar.
inline double reference(Kernel kernel, double a, double b, double c, double r, double alpha) {
   switch (kernel) {
   case Two:
      return a + b;
   case Ten:
      return a + b + c + c + b + b + a + c + b + a;
   case Axpy:
      return alpha * a + r;
   default:
      return a * b;
   }
}

class Contender {
public:
   explicit Contender(bool isPeer)
       : isPeer(isPeer) {}
   virtual ~Contender() = default;
   virtual void run(Kernel kernel, long repetitions) = 0;
   // Element storage of a, b, c and the result, n elements each (past the
   // view offset).
   virtual double* buffer(int which) = 0;
   const bool isPeer;        // one of the four other libraries
   double alpha = FillAlpha; // the scalar of axpy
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
// ZKR's reductions of views of n elements at x and y: sum(x), dot(x, y) and
// sum(x * y).
struct ZkrReductions {
   double sum, dot, sumOfProduct;
};
ZkrReductions zkrReduce(const double* x, const double* y, int n);
std::unique_ptr<Contender> makeEigen(int n);
std::unique_ptr<Contender> makeValarray(int n);
std::unique_ptr<Contender> makeXtensor(int n);
std::unique_ptr<Contender> makeArmadillo(int n);
std::unique_ptr<Contender> makePlainLoop(int n);
std::unique_ptr<Contender> makeLimitKernel(int n);

} // namespace peers
