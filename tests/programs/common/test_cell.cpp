// The 36 cells in the report's order, and their names.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "programs/common/Cell.h"

namespace {

using vecsum::Cell;

// The 36 cells are 2 sums times 3 styles times 6 sizes, so an index splits into its three parts by
// division. Index 20, for example, has size 20 % 6 = 2, style 20 / 6 % 3 = 0 and sum 20 / 18 = 1.
TEST(Cell, AllAreTheCellsOnceEachInTheOrderOfTheReport) {
   const auto& cells = Cell::all();
   ASSERT_EQ(cells.size(), 36u);
   std::set<std::tuple<int, int, int>> seen;
   for (std::size_t i = 0; i < cells.size(); ++i) {
      const Cell& cell = cells[i];
      // Sizes vary fastest, then styles, then sums: the rows and columns of
      // the report's tables, table after table.
      EXPECT_EQ(cell.size, static_cast<int>(i % 6)) << i;
      EXPECT_EQ(cell.style, static_cast<int>(i / 6 % 3)) << i;
      EXPECT_EQ(cell.sum, static_cast<int>(i / 18)) << i;
      seen.insert({cell.sum, cell.style, cell.size});
   }
   EXPECT_EQ(seen.size(), 36u);
}

// A cell is written here as sum, style, size, and each number is an index, not the quantity it
// names. So {1, 2, 3} reads as 10 vectors, pure c, size 515.
TEST(Cell, EachFormOfItsName) {
   struct Case {
      Cell cell;
      // The columns form separates its parts with tabs, since a style name can itself hold spaces.
      const char *text, *keyed, *columns;
   };
   for (const Case& c : {Case{{0, 0, 0},
                              "2 vectors, dynamic vectors, 10",
                              "vectors 2, style dynamic vectors, size 10",
                              "2\tdynamic vectors\t10"},
                         Case{{1, 2, 3},
                              "10 vectors, pure c, 515",
                              "vectors 10, style pure c, size 515",
                              "10\tpure c\t515"},
                         Case{{0, 1, 5},
                              "2 vectors, overloaded ops., 5000",
                              "vectors 2, style overloaded ops., size 5000",
                              "2\toverloaded ops.\t5000"}}) {
      EXPECT_EQ(c.cell.text(), c.text);
      EXPECT_EQ(c.cell.keyed(), c.keyed);
      EXPECT_EQ(c.cell.columns(), c.columns);
   }
}

} // namespace
