// Runs every chosen engine over one file: encode (or reuse a stream), check
// the round trip, time the decode against memcpy of the same bytes.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "bench/harness/bench_options.h"
#include "bench/harness/bench_row.h"
#include "bench/harness/byte_buffer.h"
#include "bench/harness/engine_table.h"

// One row per engine, in the engines' order. REQUIRES: file_bytes holds the
// file followed by kSlackBytes zero bytes.
std::vector<BenchRow> bench_file(const std::string& file_label, const ByteBuffer& file_bytes,
                                 std::span<const Engine* const> engines, const BenchOptions& options);
