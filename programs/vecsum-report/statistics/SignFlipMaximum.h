#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace vecsum {

// A one-sided test of many rows at once on paired runs: does any row's
// centre of its pairs' differences lie above `limit`, family-wise at level
// alpha?
//
// Each pair of runs gives one difference in every row. Where a pair's two
// runs are exchangeable (the same build would give either), the vector of
// its differences minus their centres is as likely as its negation, all
// rows together; so flipping the sign of a whole pair at once keeps the
// joint distribution of the rows, whatever their correlation. The statistic
// of a row at a limit is the self-normalised sum of its differences minus
// the limit, Σx / √Σx² (a monotone function of the one-sample t), whose
// denominator no flip changes; the gate's statistic is its largest over the
// rows. A row is beyond the limit where its own statistic reaches the top
// alpha of the flips' largest ones (the single-step maximum-statistic
// procedure): the chance that any row is named while every row lies at the
// limit is at most alpha, and the flips' largest values tell of the rows'
// correlation, which a Bonferroni bound ignores.
//
// The flips: all 2^n of n pairs up to `exactPairs`; beyond, the identity and
// `drawnFlips` - 1 drawn from a generator of a fixed seed, the p-value
// (1 + flips as large) / flips, which is as valid as the exact one.
class SignFlipMaximum {
public:
   static constexpr std::size_t exactPairs = 12;
   static constexpr std::size_t drawnFlips = 4096;

   // `rows[r][i]`: row r's difference of pair i; every row of as many pairs.
   explicit SignFlipMaximum(const std::vector<std::vector<double>>& rows)
       : differences(rows) {
      pairs = rows.empty() ? 0 : rows.front().size();
      const std::vector<std::vector<int>> signs = flips();
      flipCount = signs.size();
      for (const std::vector<int>& s : signs) {
         int total = 0;
         for (const int sign : s)
            total += sign;
         signSums.push_back(total);
         std::vector<double> sums;
         for (const std::vector<double>& row : rows) {
            double sum = 0;
            for (std::size_t i = 0; i < pairs; ++i)
               sum += s[i] * row[i];
            sums.push_back(sum);
         }
         flipped.push_back(sums);
      }
   }

   std::size_t flipsCounted() const { return flipCount; }

   // The adjusted p-value of each row at `limit`: the share of the flips
   // whose largest statistic over the rows reaches the row's own.
   std::vector<double> adjusted(double limit) const {
      std::vector<double> scales;
      for (const std::vector<double>& row : differences) {
         double squares = 0;
         for (const double d : row)
            squares += (d - limit) * (d - limit);
         scales.push_back(std::sqrt(squares));
      }
      std::vector<double> largest;
      for (std::size_t f = 0; f < flipCount; ++f) {
         double most = -INFINITY;
         for (std::size_t r = 0; r < differences.size(); ++r)
            most = std::max(most, statistic(flipped[f][r], signSums[f], limit, scales[r]));
         largest.push_back(most);
      }
      std::sort(largest.begin(), largest.end());
      std::vector<double> p;
      for (std::size_t r = 0; r < differences.size(); ++r) {
         // The identity is the first flip.
         const double own = statistic(flipped[0][r], signSums[0], limit, scales[r]);
         const auto atLeast = static_cast<std::size_t>(
             largest.end() -
             std::lower_bound(largest.begin(), largest.end(), own - tolerance(own)));
         p.push_back(static_cast<double>(atLeast) / static_cast<double>(flipCount));
      }
      return p;
   }

   // The largest limit at which row `r` is still beyond it at `alpha`,
   // searched above `from` (where it is beyond); it is at most the row's
   // largest difference, above which its statistic is below zero.
   double bound(std::size_t r, double from, double alpha) const {
      double low = from;
      double high = *std::max_element(differences[r].begin(), differences[r].end());
      for (int step = 0; step < 40 && high - low > 1e-7; ++step) {
         const double middle = (low + high) / 2;
         if (adjusted(middle)[r] <= alpha)
            low = middle;
         else
            high = middle;
      }
      return low;
   }

private:
   static double statistic(double flippedSum, int signSum, double limit, double scale) {
      return scale > 0 ? (flippedSum - limit * signSum) / scale : 0;
   }

   // Equal statistics computed along different flips may differ in their
   // last bits.
   static double tolerance(double value) { return 1e-12 * std::max(1.0, std::fabs(value)); }

   std::vector<std::vector<int>> flips() const {
      std::vector<std::vector<int>> all;
      if (pairs <= exactPairs) {
         const std::uint32_t count = std::uint32_t{1} << pairs;
         for (std::uint32_t bits = 0; bits < count; ++bits) {
            std::vector<int> s;
            for (std::size_t i = 0; i < pairs; ++i)
               s.push_back(((bits >> i) & 1U) != 0 ? -1 : 1);
            all.push_back(s);
         }
         return all;
      }
      std::mt19937_64 random(20251226);
      all.emplace_back(pairs, 1);
      while (all.size() < drawnFlips) {
         std::vector<int> s;
         for (std::size_t i = 0; i < pairs; ++i)
            s.push_back((random() >> 63) != 0 ? -1 : 1);
         all.push_back(s);
      }
      return all;
   }

   std::vector<std::vector<double>> differences;
   std::size_t pairs = 0, flipCount = 0;
   std::vector<int> signSums;
   std::vector<std::vector<double>> flipped;
};

} // namespace vecsum
