#include "benchmarks/peers/Protocol.h"

#include "benchmarks/peers/Machine.h"
#include "benchmarks/peers/Placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

namespace peers {

Cell summarise(std::vector<double> samples) {
   if (samples.empty())
      return Cell{};
   std::sort(samples.begin(), samples.end());
   const std::size_t m = samples.size();
   const double median = m % 2 ? samples[m / 2] : (samples[m / 2 - 1] + samples[m / 2]) / 2;
   const double q1 = samples[m / 4], q3 = samples[(3 * m) / 4 < m ? (3 * m) / 4 : m - 1];
   return Cell{median, median > 0 ? (q3 - q1) / median : 0};
}

int bestOther(Kernel kernel, const Cell (&cells)[Count], const bool (&asPlanned)[Count]) {
   int best = -1;
   const int last = Kernels[kernel].reduction ? ARMADILLO : LOOP;
   for (int w = EIGEN; w <= last; ++w)
      if (asPlanned[w] && (best < 0 || cells[w].median < cells[best].median))
         best = w;
   return best < 0 ? LOOP : best;
}

namespace {
// What the result buffer holds before a kernel runs: axpy adds into it.
double resultFill(Kernel kernel) {
   return kernel == Axpy ? FillB : std::nan("");
}

// A reduction from the left (the plain loop's order), and the bound of the
// error of any order of its additions: every partial sum rounded once, and
// every product of dot, each off by at most half an ulp of a value no larger
// than the sum of the magnitudes (Higham's gamma bound, doubled for the
// difference of two orders).
struct Reduced {
   double value, bound;
};
Reduced fromTheLeft(Kernel kernel, const double* x, const double* y, int n) {
   double value = 0, magnitudes = 0;
   for (int i = 0; i < n; ++i) {
      const double term = kernel == Dot ? x[i] * y[i] : x[i];
      value += term;
      magnitudes += std::fabs(term);
   }
   return Reduced{value, 2 * (n + 1) * std::ldexp(magnitudes, -53)};
}

bool sameBits(double x, double y) {
   return std::memcmp(&x, &y, sizeof(double)) == 0;
}

// Whether a contender's result of one kernel has the element loop's bits;
// fails where it is wrong whatever the order (a reduction off by more than
// the bound).
bool checkResult(Kernel kernel, Who w, Contender& contender, const std::vector<double> (&in)[4],
                 int n) {
   const double* out = contender.buffer(3);
   if (Kernels[kernel].reduction) {
      const Reduced left = fromTheLeft(kernel, in[0].data(), in[1].data(), n);
      if (!(std::fabs(out[0] - left.value) <= left.bound))
         fail(std::string(Names[w]) + " computes a wrong " + Kernels[kernel].label + " (size " +
              std::to_string(n) + "): " + std::to_string(out[0]) + " against " +
              std::to_string(left.value) + " from the left");
      return sameBits(out[0], left.value);
   }
   bool same = true;
   for (int i = 0; i < n; ++i)
      same = same && sameBits(out[i], reference(kernel, in[0][i], in[1][i], in[2][i], in[3][i],
                                                contender.alpha));
   return same;
}

// The order of the operations, bit for bit: random operands of many
// magnitudes (and a random scalar), against the element-by-element loop.
void checkOrder(const Options& options, std::unique_ptr<Contender> (&contenders)[Count], int n,
                Measurements& m) {
   std::mt19937_64 random(12345 + n);
   std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
   std::uniform_int_distribution<int> exponent(-30, 30);
   std::vector<double> operands[4];
   for (auto& values : operands) {
      values.resize(n);
      for (double& x : values)
         x = std::ldexp(mantissa(random), exponent(random));
   }
   const double alpha = std::ldexp(mantissa(random), exponent(random));
   for (int w = 0; w < Count; ++w) {
      Contender& contender = *contenders[w];
      contender.alpha = alpha;
      for (int k = 0; k < KernelCount; ++k) {
         if (!options.kernels[k])
            continue;
         const auto kernel = static_cast<Kernel>(k);
         for (int j = 0; j < 4; ++j)
            std::copy(operands[j].begin(), operands[j].end(), contender.buffer(j));
         contender.run(kernel, 1);
         m.leftToRight[kernel][w] =
             checkResult(kernel, static_cast<Who>(w), contender, operands, n) &&
             m.leftToRight[kernel][w];
         const bool ownOrder = Kernels[kernel].reduction && (w == ZKR_ET || w == LIMIT);
         if (!m.leftToRight[kernel][w] && !contender.isPeer && !ownOrder)
            fail(std::string(Names[w]) + " does not compute as the element loop does (" +
                 Kernels[kernel].title + ", size " + std::to_string(n) + ")");
      }
      contender.alpha = FillAlpha;
      std::fill_n(contender.buffer(0), n, FillA);
      std::fill_n(contender.buffer(1), n, FillB);
      std::fill_n(contender.buffer(2), n, FillC);
   }
}

// The result of a timed kernel on the fills: every element of an element-wise
// kernel the reference, of axpy the fill of y plus a whole number of
// alpha * x (one per repetition, every step exact), of a reduction its exact
// value (whole multiples of 1.5 and of 4.5 add exactly in any order).
void checkFilled(Kernel kernel, Who w, Contender& contender, int n) {
   const double* out = contender.buffer(3);
   const std::string where =
       std::string(Names[w]) + ", " + Kernels[kernel].title + ", size " + std::to_string(n);
   if (Kernels[kernel].reduction) {
      const double expected = n * (kernel == Sum ? FillA : FillA * FillB);
      if (out[0] != expected)
         fail(where + ": " + std::to_string(out[0]) + ", expected " + std::to_string(expected));
      return;
   }
   if (kernel == Axpy) {
      const double step = FillAlpha * FillA, steps = (out[0] - FillB) / step;
      if (steps < 1 || steps != std::floor(steps))
         fail(where + ": element 0 is " + std::to_string(out[0]) + ", expected " +
              std::to_string(FillB) + " plus a whole number of " + std::to_string(step));
   }
   // Every element of axpy as its first.
   const double expected = kernel == Axpy ? out[0] : reference(kernel, FillA, FillB, FillC, 0, 0);
   for (int i = 0; i < n; ++i)
      if (out[i] != expected)
         fail(where + ": element " + std::to_string(i) + " is " + std::to_string(out[i]) +
              ", expected " + std::to_string(expected));
}

// Both protocols on one cell, taking turns.
void timeCell(const Options& options, std::unique_ptr<Contender> (&contenders)[Count],
              Kernel kernel, int s, Measurements& m) {
   const int n = Sizes[s];
   const long repetitions = std::max(1L, ElementsPerTrial / n);
   const long warmUp = std::max(1L, repetitions / 8);
   for (auto& contender : contenders)
      std::fill_n(contender->buffer(3), n, resultFill(kernel));
   // The trials of protocol 1 in as many blocks as protocol 2 has rounds,
   // each block followed by one round, so that both sample the same stretch
   // of the machine's load.
   std::vector<double> samples[Count], stretches[Count];
   const int blocks = std::max(1, std::min(options.rounds, options.trials));
   int t = 0;
   for (int block = 0; block < blocks; ++block) {
      for (; t < (block + 1) * options.trials / blocks; ++t) {
         for (int k = 0; k < Count; ++k) {
            const int w = (k + t) % Count;
            contenders[w]->run(kernel, warmUp);
            const std::uint64_t start = readTsc();
            contenders[w]->run(kernel, repetitions);
            const std::uint64_t stop = readTsc();
            samples[w].push_back(static_cast<double>(stop - start) /
                                 (static_cast<double>(repetitions) * n));
         }
      }
      for (int r = block; r < options.rounds && r < (block + 1) * options.rounds / blocks; ++r) {
         for (int k = 0; k < Count; ++k) {
            const int w = (2 * Count - 1 - k + r) % Count;
            // As many repetitions as last StretchSeconds by the trials so far.
            const double perRepetition = summarise(samples[w]).median * n / m.tscHz;
            const long length = std::max(1L, std::lround(StretchSeconds / perRepetition));
            contenders[w]->run(kernel, std::max(1L, length / 8));
            const double start = seconds();
            contenders[w]->run(kernel, length);
            const double stop = seconds();
            stretches[w].push_back((stop - start) * m.tscHz / (static_cast<double>(length) * n));
         }
      }
   }
   for (int w = 0; w < Count; ++w) {
      m.cells[kernel][s][w] = summarise(samples[w]);
      m.second[kernel][s][w] = summarise(stretches[w]);
      for (int trial = 0; trial < options.trials; ++trial)
         m.ratios[kernel][s][w].push_back(samples[ZKR_ET][trial] / samples[w][trial]);
   }
   for (int w = 0; w < Count; ++w)
      checkFilled(kernel, static_cast<Who>(w), *contenders[w], n);
}
} // namespace

void measure(const Options& options, Measurements& m) {
   m.clockBefore = coreClockOverTsc();
   m.tscHz = tscPerSecond();
   std::fill(m.asPlanned, m.asPlanned + Count, true);
   std::fill(&m.leftToRight[0][0], &m.leftToRight[0][0] + KernelCount * Count, true);

   for (int s = 0; s < SizeCount; ++s) {
      const int n = Sizes[s];
      std::unique_ptr<Contender> contenders[Count];
      for (int w = 0; w < Count; ++w) {
         contenders[w] = make(static_cast<Who>(w), n);
         std::string line = std::to_string(n) + ":";
         for (int j = 0; j < 4; ++j) {
            const double* p = contenders[w]->buffer(j);
            line += (j ? " / " : " ") + placeOf(p);
            m.asPlanned[w] = m.asPlanned[w] && asPlanned(p, j);
         }
         m.places[w] += (m.places[w].empty() ? "" : "; ") + line;
      }
      checkOrder(options, contenders, n, m);
      for (int k = 0; k < KernelCount; ++k)
         if (options.kernels[k])
            timeCell(options, contenders, static_cast<Kernel>(k), s, m);
   }
   m.bits = reductionBits();
   m.clockAfter = coreClockOverTsc();
}

} // namespace peers
