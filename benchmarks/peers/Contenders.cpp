/*
 * Gives each contender in Who its table name, by position, and its factory, by case, so a new
 * enumerator needs an entry in both.
 */
#include "benchmarks/peers/Contender.h"
#include "benchmarks/peers/LimitKernel.h"

namespace peers {

const char* const Names[Count] = {"ZKR expressions", "Eigen VectorXd", "std::valarray", "xtensor",
                                  "Armadillo vec",   "plain loop",     LimitKernelName};

std::unique_ptr<Contender> make(Who who, int n) {
   switch (who) {
   case ZKR_ET:
      return makeZkr(n);
   case EIGEN:
      return makeEigen(n);
   case VALARRAY:
      return makeValarray(n);
   case XTENSOR:
      return makeXtensor(n);
   case ARMADILLO:
      return makeArmadillo(n);
   case LOOP:
      return makePlainLoop(n);
   // Takes LIMIT, and any value without a case of its own.
   default:
      return makeLimitKernel(n);
   }
}

} // namespace peers
