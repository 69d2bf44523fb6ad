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

int bestOther(const Cell (&cells)[Count], const bool (&asPlanned)[Count]) {
   int best = -1;
   for (int w = EIGEN; w <= LOOP; ++w)
      if (asPlanned[w] && (best < 0 || cells[w].median < cells[best].median))
         best = w;
   return best < 0 ? LOOP : best;
}

namespace {
// The order of the additions, bit for bit: random operands of many
// magnitudes, against the element-by-element sum from the left.
void checkOrder(std::unique_ptr<Contender> (&contenders)[Count], int n, Measurements& m) {
   std::mt19937_64 random(12345 + n);
   std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
   std::uniform_int_distribution<int> exponent(-30, 30);
   std::vector<double> operands[3];
   for (auto& values : operands) {
      values.resize(n);
      for (double& x : values)
         x = std::ldexp(mantissa(random), exponent(random));
   }
   for (int w = 0; w < Count; ++w) {
      for (int j = 0; j < 3; ++j)
         std::copy(operands[j].begin(), operands[j].end(), contenders[w]->buffer(j));
      for (Sum sum : {Two, Ten}) {
         std::fill_n(contenders[w]->buffer(3), n, std::nan(""));
         contenders[w]->run(sum, 1);
         const double* out = contenders[w]->buffer(3);
         for (int i = 0; i < n; ++i) {
            const double expected = reference(sum, operands[0][i], operands[1][i], operands[2][i]);
            if (std::memcmp(&out[i], &expected, sizeof(double)) != 0)
               m.leftToRight[sum][w] = false;
         }
         if (!m.leftToRight[sum][w] && !contenders[w]->isPeer)
            fail(std::string(Names[w]) + " does not add from the left (" + SumNames[sum] +
                 ", size " + std::to_string(n) + ")");
      }
      std::fill_n(contenders[w]->buffer(0), n, FillA);
      std::fill_n(contenders[w]->buffer(1), n, FillB);
      std::fill_n(contenders[w]->buffer(2), n, FillC);
   }
}

// Both protocols on one cell, taking turns.
void timeCell(const Options& options, std::unique_ptr<Contender> (&contenders)[Count], Sum sum,
              int s, Measurements& m) {
   const int n = Sizes[s];
   const long repetitions = std::max(1L, ElementsPerTrial / n);
   const long warmUp = std::max(1L, repetitions / 8);
   for (auto& contender : contenders)
      std::fill_n(contender->buffer(3), n, std::nan(""));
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
            contenders[w]->run(sum, warmUp);
            const std::uint64_t start = readTsc();
            contenders[w]->run(sum, repetitions);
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
            contenders[w]->run(sum, std::max(1L, length / 8));
            const double start = seconds();
            contenders[w]->run(sum, length);
            const double stop = seconds();
            stretches[w].push_back((stop - start) * m.tscHz / (static_cast<double>(length) * n));
         }
      }
   }
   for (int w = 0; w < Count; ++w) {
      m.cells[sum][s][w] = summarise(samples[w]);
      m.second[sum][s][w] = summarise(stretches[w]);
      for (int trial = 0; trial < options.trials; ++trial)
         m.ratios[sum][s][w].push_back(samples[ZKR_ET][trial] / samples[w][trial]);
   }

   const double expected = reference(sum, FillA, FillB, FillC);
   for (int w = 0; w < Count; ++w) {
      const double* out = contenders[w]->buffer(3);
      for (int i = 0; i < n; ++i)
         if (out[i] != expected)
            fail(std::string(Names[w]) + ", " + SumNames[sum] + ", size " + std::to_string(n) +
                 ": element " + std::to_string(i) + " is " + std::to_string(out[i]) +
                 ", expected " + std::to_string(expected));
   }
}
} // namespace

void measure(const Options& options, Measurements& m) {
   m.clockBefore = coreClockOverTsc();
   m.tscHz = tscPerSecond();
   std::fill(m.asPlanned, m.asPlanned + Count, true);
   std::fill(&m.leftToRight[0][0], &m.leftToRight[0][0] + 2 * Count, true);

   for (int s = 0; s < SizeCount; ++s) {
      const int n = Sizes[s];
      std::unique_ptr<Contender> contenders[Count];
      for (int w = 0; w < Count; ++w) {
         contenders[w] = make(static_cast<Who>(w), n);
         std::string line = std::to_string(n) + ":";
         for (int j = 0; j < 4; ++j) {
            const double* p = contenders[w]->buffer(j);
            line += (j ? " / " : " ") + placeOf(p);
            m.asPlanned[w] = m.asPlanned[w] && reinterpret_cast<std::uintptr_t>(p) % Page ==
                                                   Offsets[j] + viewOffset * sizeof(double);
         }
         m.places[w] += (m.places[w].empty() ? "" : "; ") + line;
      }
      checkOrder(contenders, n, m);
      for (Sum sum : {Two, Ten})
         timeCell(options, contenders, sum, s, m);
   }
   m.clockAfter = coreClockOverTsc();
}

} // namespace peers
