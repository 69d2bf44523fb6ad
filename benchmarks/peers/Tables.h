#pragma once

// What vecsum-peers prints: the context of the run, then per kernel the
// tables of both protocols and of the floor, the places of the buffers and
// the order of operations, the goals, the worst cells, the cells that miss a
// goal and the bits of ZKR's reductions, in Markdown; and, where asked, every
// goal of every cell as tab-separated values (docs/peers.md), for tools that
// combine runs.

#include "benchmarks/peers/Protocol.h"

#include <cstdio>

namespace peers {

// Prints the tables on standard output, then writes the goals to `goals`
// unless it is null; false when they could not be written.
bool printTables(const Options& options, int core, const Measurements& m, std::FILE* goals);

} // namespace peers
