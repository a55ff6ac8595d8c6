// Ratio against decode speed as a hand-written SVG: one colour per engine,
// one mark per file, and a dashed memcpy line for each size of input.
#pragma once

#include <span>
#include <string>

#include "bench/harness/bench_row.h"

// The whole SVG document. subtitle says where and how it was measured.
std::string render_svg_chart(std::span<const BenchRow> rows, const std::string& subtitle);
