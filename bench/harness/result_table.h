// The results as a console table and as CSV.
#pragma once

#include <cstdio>
#include <span>

#include "bench/harness/bench_row.h"

void print_result_table(std::FILE* out, std::span<const BenchRow> rows);

// One header line, then one line per row; false if the file could not be
// written.
bool write_result_csv(const char* path, std::span<const BenchRow> rows);
