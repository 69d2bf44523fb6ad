#pragma once

#include <array>
#include <string>

#include "programs/common/Layout.h"

namespace vecsum {

// One of the 36 cells of a run (a sum, a style and a size, by their indices
// into BenchmarkResults), and the one spelling of its name for each kind of
// text that names it. `for (const auto& [sum, style, size] : Cell::all())`
// goes over all of them.
struct Cell {
   int sum;
   int style;
   int size;

   static constexpr int count = Layout::sumCount * Layout::styleCount * Layout::sizeCount;

   // The cells in the order of vecsum-bench's report: by sum, then style,
   // then size.
   static const std::array<Cell, count>& all() {
      static const std::array<Cell, count> cells = [] {
         std::array<Cell, count> made{};
         int i = 0;
         for (int sum = 0; sum < Layout::sumCount; ++sum)
            for (int style = 0; style < Layout::styleCount; ++style)
               for (int size = 0; size < Layout::sizeCount; ++size)
                  made[static_cast<std::size_t>(i++)] = Cell{sum, style, size};
         return made;
      }();
      return cells;
   }

   // "2 vectors, dynamic vectors, 510": in prose.
   std::string text() const {
      return std::to_string(Layout::vectors[sum]) + " vectors, " + Layout::styleName(style) + ", " +
             std::to_string(Layout::size(size));
   }

   // "vectors 2, style dynamic vectors, size 510": in a message that names
   // the keys.
   std::string keyed() const {
      return "vectors " + std::to_string(Layout::vectors[sum]) + ", style " +
             Layout::styleName(style) + ", size " + std::to_string(Layout::size(size));
   }

   // "2\tdynamic vectors\t510": the columns of a table row.
   std::string columns() const {
      return std::to_string(Layout::vectors[sum]) + '\t' + Layout::styleName(style) + '\t' +
             std::to_string(Layout::size(size));
   }
};

} // namespace vecsum
