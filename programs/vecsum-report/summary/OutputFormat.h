#pragma once

namespace vecsum {

// What a command writes to standard output: the tab-separated table (the
// default), --json, --markdown or (the summary only) --gbench-json.
enum class OutputFormat { Tsv, Json, Markdown, GbenchJson };

} // namespace vecsum
