#pragma once

// What vecsum-peers prints: the context of the run, then per kernel the
// tables of both protocols and of the floor, the places of the buffers and
// the order of operations, the goals, the worst cells, the cells that miss a
// goal and the bits of ZKR's reductions, in Markdown.

#include "benchmarks/peers/Protocol.h"

namespace peers {

void printTables(const Options& options, int core, const Measurements& m);

} // namespace peers
