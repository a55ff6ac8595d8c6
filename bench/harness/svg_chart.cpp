/*
 * Draws benchmark rows as an SVG scatter chart, decode speed on a logarithmic x axis and
 * compression ratio on a linear y axis, and returns it as one string. A first pass over the rows
 * collects engines, files, plottable points and memcpy speeds; the axis ranges follow from these,
 * and only then can anything be placed. Output runs from grid to memcpy lines, marks, labels and
 * legend, so later elements lie on top. The memcpy captions, marks and placed labels share one
 * list of occupied boxes, which is how labels avoid them. Engines and files are identified by
 * their position in order of first appearance, and colours, shapes and legend entries all depend
 * on that order.
 */
#include "bench/harness/svg_chart.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Canvas and plot area, in pixels.
constexpr double kWidth = 1040;
constexpr double kHeight = 660;
constexpr double kPlotLeft = 90;
constexpr double kPlotRight = 770;
constexpr double kPlotTop = 90;
// SVG's y axis points down, so the bottom of the plot has the larger value.
constexpr double kPlotBottom = 580;
constexpr double kLegendLeft = 800;

// Colour-blind-safe (Okabe and Ito), in the engines' order.
const char* const kEngineColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                      "#E69F00", "#56B4E9", "#999999", "#000000"};
// Must equal the number of outlines in append_mark, whose default branch draws the last one.
constexpr size_t kShapeCount = 6;
constexpr size_t kStyleCount = 3;

// The attribute lets GCC and Clang check the arguments against the format: parameter 2 is the
// format, and the values start at parameter 3.
void append(std::string& svg, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& svg, const char* format, ...) {
  // One call adds at most 1023 characters, since vsnprintf cuts whatever does not fit; keep single
  // elements below that.
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  svg += text;
}

// Makes text fit for element content and double-quoted attributes. Working character by character
// keeps the ampersands it inserts from being escaped again.
std::string escape_xml(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Gives the position of name, appending it first if it is new. Names are not removed or reordered,
// so an index stays valid as the list grows.
size_t index_of(std::vector<std::string>& names, const std::string& name) {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) return static_cast<size_t>(found - names.begin());
  names.push_back(name);
  return names.size() - 1;
}

// shape picks the outline; style 0 is filled, 1 hollow, 2 hollow with a dot.
void append_mark(std::string& svg, size_t shape, size_t style, double x, double y, const char* colour) {
  // Hollow marks are filled with white rather than left open, so that grid and memcpy lines do not
  // show through them.
  const char* fill = style == 0 ? colour : "white";
  const double r = 6.0;
  switch (shape % kShapeCount) {
    case 0:
      append(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"", x, y, r);
      break;
    case 1:
      // The side is 10.2 pixels against the circle's diameter of 12, because a square of equal
      // width would look larger.
      append(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"", x - r * 0.85, y - r * 0.85,
             r * 1.7, r * 1.7);
      break;
    case 2:
      // The apex has the smaller y, so this triangle points up; case 4 mirrors it to point down.
      append(svg, "<polygon points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f\"", x, y - r * 1.15, x + r, y + r * 0.75,
             x - r, y + r * 0.75);
      break;
    case 3:
      append(svg, "<polygon points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f\"", x, y - r * 1.2, x + r, y, x,
             y + r * 1.2, x - r, y);
      break;
    case 4:
      append(svg, "<polygon points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f\"", x, y + r * 1.15, x + r, y - r * 0.75,
             x - r, y - r * 0.75);
      break;
    default: {
      const double a = r * 0.4;  // a plus sign with arms as wide as 2a
      append(svg,
             "<polygon points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f "
             "%.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f\"",
             x - a, y - r, x + a, y - r, x + a, y - a, x + r, y - a, x + r, y + a, x + a, y + a, x + a, y + r, x - a,
             y + r, x - a, y + a, x - r, y + a, x - r, y - a, x - a, y - a);
      break;
    }
  }
  // The cases above leave their element open after the geometry; this adds the shared attributes
  // and closes it, so a new shape must end the same way.
  append(svg, " fill=\"%s\" stroke=\"%s\" stroke-width=\"1.6\"/>\n", fill, colour);
  if (style == 2) append(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"1.8\" fill=\"%s\"/>\n", x, y, colour);
}

// How files are told apart. Names like source-small and source-large share
// a kind ("source") and differ in size: then the shape shows the kind and
// the fill the size. Files that do not fit that pattern get a mark each.
struct FileMarks {
  bool by_kind_and_size;
  // In order of first appearance; shape_of_file and style_of_file run parallel to it.
  std::vector<std::string> files;
  std::vector<std::string> kinds;
  std::vector<uint64_t> sizes;  // ascending
  std::vector<size_t> shape_of_file;
  std::vector<size_t> style_of_file;
};

// Cuts the label at its last dash: "source-small" gives "source" and "a-b-c" gives "a-b". A label
// with no dash, or only a leading one, is its own kind, so a kind is not empty unless the label
// is.
std::string file_kind(const std::string& label) {
  const size_t dash = label.find_last_of('-');
  return dash == std::string::npos || dash == 0 ? label : label.substr(0, dash);
}

// Tick values 1, 2, 5 times a power of ten between lo and hi.
std::vector<double> log_ticks(double lo, double hi) {
  std::vector<double> ticks;
  // Starts at the power of ten at or below lo and filters what falls outside. For 70 to 3000 the
  // decades are 10, 100 and 1000, and the ticks 100, 200, 500, 1000 and 2000. lo must be above
  // zero, or decade would not grow towards hi.
  for (double decade = std::pow(10.0, std::floor(std::log10(lo))); decade <= hi; decade *= 10.0) {
    for (const double step : {1.0, 2.0, 5.0}) {
      const double value = decade * step;
      if (value >= lo && value <= hi) ticks.push_back(value);
    }
  }
  return ticks;
}

// 20000 as "20,000": tick labels are read at a glance.
std::string speed_text(double mb_per_s) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0f", mb_per_s);
  std::string text;
  const size_t length = std::strlen(digits);
  for (size_t i = 0; i < length; ++i) {
    // A comma goes in wherever a multiple of three digits is left: in "20000" that is at i = 2,
    // with three to come.
    if (i > 0 && (length - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return mb_per_s < 1.0 ? std::string("<1") : text;
}

// In SVG coordinates, so top is smaller than bottom.
struct Box {
  double left, top, right, bottom;
};

// The comparisons are strict: boxes that merely share an edge do not overlap.
bool overlaps(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Where a point's label goes: the first of right, left, above and below
// that covers no mark and no label already placed, inside the plot.
// Returns false when every place is taken; the mark and its tooltip remain.
bool place_label(double x, double y, size_t characters, const std::vector<Box>& taken, Box& placed) {
  // The width is an estimate of 6.2 pixels per character, as no font metrics are at hand;
  // "source-small" with 12 characters counts as 74.4.
  const double width = 6.2 * static_cast<double>(characters), height = 12.0;
  const Box candidates[] = {{x + 9, y - height / 2, x + 9 + width, y + height / 2},
                            {x - 9 - width, y - height / 2, x - 9, y + height / 2},
                            {x - width / 2, y - 10 - height, x + width / 2, y - 10},
                            {x - width / 2, y + 10, x + width / 2, y + 10 + height}};
  for (const Box& candidate : candidates) {
    // A label must stay two pixels inside the plot frame; one that would cross it is passed over
    // even if nothing else is there.
    if (candidate.left < kPlotLeft + 2 || candidate.right > kPlotRight - 2 || candidate.top < kPlotTop + 2 ||
        candidate.bottom > kPlotBottom - 2) {
      continue;
    }
    bool free = true;
    for (const Box& box : taken) free = free && !overlaps(candidate, box);
    if (!free) continue;
    placed = candidate;
    return true;
  }
  return false;
}

// Uses a larger unit only when it divides the size exactly, so no label is rounded: 1572864 bytes
// are "1536 KiB", not 1.5 MiB, and 1536 stays "1536 bytes".
std::string size_text(uint64_t bytes) {
  char text[32];
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
    std::snprintf(text, sizeof text, "%" PRIu64 " MiB", bytes >> 20);
  } else if (bytes >= 1024 && bytes % 1024 == 0) {
    std::snprintf(text, sizeof text, "%" PRIu64 " KiB", bytes >> 10);
  } else {
    std::snprintf(text, sizeof text, "%" PRIu64 " bytes", bytes);
  }
  return text;
}

// Takes a copy because sorting reorders it. values must not be empty; an even count averages the
// middle two, so 900, 1000, 1100 and 1400 give 1050.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Lists the distinct files, kinds and sizes, decides whether shape and fill can stand for kind and
// size, and then gives each file its mark.
FileMarks choose_file_marks(std::span<const BenchRow> rows) {
  FileMarks marks;
  std::vector<uint64_t> file_sizes;
  for (const BenchRow& row : rows) {
    // Several rows share a file, one per engine for instance; the first one seen supplies its
    // size.
    if (std::find(marks.files.begin(), marks.files.end(), row.file_label) != marks.files.end()) continue;
    marks.files.push_back(row.file_label);
    file_sizes.push_back(row.file_bytes);
    index_of(marks.kinds, file_kind(row.file_label));
    if (std::find(marks.sizes.begin(), marks.sizes.end(), row.file_bytes) == marks.sizes.end()) {
      marks.sizes.push_back(row.file_bytes);
    }
  }
  std::sort(marks.sizes.begin(), marks.sizes.end());
  // Kind and size can be encoded only while there is an outline for each kind and a fill for each
  // size.
  marks.by_kind_and_size = marks.kinds.size() <= kShapeCount && marks.sizes.size() <= kStyleCount;
  for (size_t i = 0; i < marks.files.size() && marks.by_kind_and_size; ++i) {
    for (size_t j = 0; j < i; ++j) {
      // Two files alike in both kind and size would get the same mark, so one such pair switches
      // the whole chart to marks per file.
      const bool same_mark = file_kind(marks.files[i]) == file_kind(marks.files[j]) && file_sizes[i] == file_sizes[j];
      if (same_mark) marks.by_kind_and_size = false;
    }
  }
  for (size_t i = 0; i < marks.files.size(); ++i) {
    if (marks.by_kind_and_size) {
      marks.shape_of_file.push_back(index_of(marks.kinds, file_kind(marks.files[i])));
      // sizes is sorted by now, so the position is the rank: the smallest size is filled, the next
      // hollow, the third hollow with a dot.
      marks.style_of_file.push_back(static_cast<size_t>(
          std::find(marks.sizes.begin(), marks.sizes.end(), file_sizes[i]) - marks.sizes.begin()));
    } else {
      marks.shape_of_file.push_back(i % kShapeCount);
      // The style moves on after each full round of shapes: file 7 gets shape 1 in style 1. Marks
      // repeat from the 19th file on.
      marks.style_of_file.push_back(i / kShapeCount % kStyleCount);
    }
  }
  return marks;
}

// One dashed memcpy line of the chart: an input size and the median speed measured for it.
struct SizeReference {
  uint64_t bytes;
  double memcpy_mb_per_s;
};

}  // namespace

std::string render_svg_chart(std::span<const BenchRow> rows, const std::string& subtitle) {
  std::vector<std::string> engines;
  std::vector<std::string> files;
  const FileMarks marks = choose_file_marks(rows);
  std::vector<const BenchRow*> points;
  std::vector<std::pair<uint64_t, std::vector<double>>> memcpy_by_size;
  for (const BenchRow& row : rows) {
    index_of(engines, row.engine_name);
    // Files are numbered here in the same order as in choose_file_marks, which is what lets this
    // index reach into shape_of_file and style_of_file. Both must go through all rows, including
    // those skipped just below.
    index_of(files, row.file_label);
    if (!row.measured || row.stream_bytes == 0) continue;
    // Points into the caller's rows, which stay in place for the length of the call.
    points.push_back(&row);
    auto group = std::find_if(memcpy_by_size.begin(), memcpy_by_size.end(),
                              [&](const auto& entry) { return entry.first == row.input_bytes; });
    if (group == memcpy_by_size.end()) {
      memcpy_by_size.push_back({row.input_bytes, {}});
      // push_back may move the elements, which would leave the old iterator dangling, so it is
      // taken afresh.
      group = memcpy_by_size.end() - 1;
    }
    group->second.push_back(memcpy_megabytes_per_second(row));
  }
  // memcpy of one size is measured once per file; their median stands for
  // that size.
  std::vector<SizeReference> references;
  for (const auto& [bytes, speeds] : memcpy_by_size) references.push_back({bytes, median(speeds)});
  // Ordered by speed, hence left to right on the chart; the choice of label side below compares
  // each line with its left neighbour.
  std::sort(references.begin(), references.end(),
            [](const SizeReference& a, const SizeReference& b) { return a.memcpy_mb_per_s < b.memcpy_mb_per_s; });

  // Both ratio limits start at 1.0, so the line where nothing is gained or lost is on the chart
  // whatever the data.
  double speed_lo = 1e300, speed_hi = 0.0, ratio_lo = 1.0, ratio_hi = 1.0;
  for (const BenchRow* row : points) {
    speed_lo = std::min(speed_lo, decompress_megabytes_per_second(*row));
    speed_hi = std::max(speed_hi, decompress_megabytes_per_second(*row));
    ratio_lo = std::min(ratio_lo, compression_ratio(*row));
    ratio_hi = std::max(ratio_hi, compression_ratio(*row));
  }
  for (const SizeReference& reference : references) {
    speed_lo = std::min(speed_lo, reference.memcpy_mb_per_s);
    speed_hi = std::max(speed_hi, reference.memcpy_mb_per_s);
  }
  // Without points there are no references either, and the starting limits would make no usable
  // axis; this range gives an empty chart ordinary ticks.
  if (points.empty()) speed_lo = 100.0, speed_hi = 10000.0;
  // Room around the outermost points; a narrow span still gets a few ticks.
  speed_lo = std::min(speed_lo / 1.4, speed_hi / 4.0);
  // Must follow the line above, which still needs the unscaled maximum. Speeds from 1000 to 2000
  // give an axis from 500, the smaller of 714 and 500, to 2800.
  speed_hi *= 1.4;
  const double ratio_span = ratio_hi - ratio_lo;
  // Wider spans get coarser steps, and the limits then move outwards to multiples of the step, at
  // least half a step away unless zero stops them. Ratios from 1.0 to 3.2 span 2.2, so the step is
  // 0.25 and the axis runs from 0.75 to 3.5.
  const double ratio_step = ratio_span <= 1.0 ? 0.1 : ratio_span <= 2.5 ? 0.25 : ratio_span <= 5.0 ? 0.5 : 1.0;
  ratio_lo = std::max(0.0, std::floor(ratio_lo / ratio_step - 0.5) * ratio_step);
  ratio_hi = std::ceil(ratio_hi / ratio_step + 0.5) * ratio_step;

  const double log_lo = std::log10(speed_lo), log_hi = std::log10(speed_hi);
  // Equal factors in speed cover equal distances: on an axis from 10 to 1000, a speed of 100 lands
  // midway at x = 430. The widening above keeps log_hi greater than log_lo, so the divisor is not
  // zero.
  auto x_of = [&](double speed) {
    return kPlotLeft + (std::log10(speed) - log_lo) / (log_hi - log_lo) * (kPlotRight - kPlotLeft);
  };
  // Subtracts from the bottom edge because y grows downwards while ratios should rise.
  auto y_of = [&](double ratio) {
    return kPlotBottom - (ratio - ratio_lo) / (ratio_hi - ratio_lo) * (kPlotBottom - kPlotTop);
  };

  std::string svg;
  append(svg,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
         "font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n",
         kWidth, kHeight, kWidth, kHeight);
  append(svg, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
  append(svg,
         "<text x=\"%.0f\" y=\"34\" font-size=\"20\" font-weight=\"bold\" fill=\"#222\">Quelvoran engines: compression ratio "
         "against decode speed</text>\n",
         kPlotLeft);
  append(svg, "<text x=\"%.0f\" y=\"58\" font-size=\"12.5\" fill=\"#555\">%s</text>\n", kPlotLeft,
         escape_xml(subtitle).c_str());

  // Grid, ticks and axes.
  append(svg, "<g font-size=\"12\" fill=\"#444\">\n");
  for (const double tick : log_ticks(speed_lo, speed_hi)) {
    const double x = x_of(tick);
    append(svg, "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#e4e4e4\"/>\n", x, kPlotTop, x,
           kPlotBottom);
    append(svg, "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n", x, kPlotBottom + 18,
           speed_text(tick).c_str());
  }
  // Repeated addition gathers rounding error; the small allowance keeps the topmost tick from
  // being lost to it.
  for (double tick = ratio_lo; tick <= ratio_hi + 1e-9; tick += ratio_step) {
    const double y = y_of(tick);
    // The line at ratio 1 is drawn darker. It falls on a tick because every possible step divides
    // 1 evenly.
    append(svg, "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"%s\"/>\n", kPlotLeft, y,
           kPlotRight, y, std::fabs(tick - 1.0) < 1e-9 ? "#b0b0b0" : "#e4e4e4");
    append(svg, "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%.2f</text>\n", kPlotLeft - 8, y + 4, tick);
  }
  append(svg, "</g>\n");
  append(svg, "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"none\" stroke=\"#888\"/>\n",
         kPlotLeft, kPlotTop, kPlotRight - kPlotLeft, kPlotBottom - kPlotTop);
  append(svg,
         "<text x=\"%.0f\" y=\"%.0f\" font-size=\"13.5\" text-anchor=\"middle\" fill=\"#222\">Decode speed, MB/s "
         "(1 MB = 1,048,576 bytes; log scale)</text>\n",
         (kPlotLeft + kPlotRight) / 2, kPlotBottom + 44);
  append(svg,
         "<text transform=\"translate(%.0f %.0f) rotate(-90)\" font-size=\"13.5\" text-anchor=\"middle\" "
         "fill=\"#222\">Compression ratio (original / compressed; higher is better)</text>\n",
         kPlotLeft - 52, (kPlotTop + kPlotBottom) / 2);

  // memcpy of each input size: the speed no decoder of that size can beat
  // by much. Its label runs down the line from the top, on the line's left,
  // or on its right where the line before is too close for both.
  std::vector<Box> taken;
  // Far enough left that the first line counts as having no neighbour.
  double previous_x = -1e9;
  bool previous_on_left = false;
  for (const SizeReference& reference : references) {
    const double x = x_of(reference.memcpy_mb_per_s);
    // A label goes right only when the line before is within 18 pixels and has its own label on
    // the left. Lines at 500 and 510 thus get baselines at 495 and 524.
    const bool on_left = !(previous_on_left && x - previous_x < 18.0);
    // Once rotated, the letters rise to the left of the baseline, so the right side needs the
    // larger offset to clear the line.
    const double baseline = on_left ? x - 5 : x + 14;
    append(svg,
           "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#555\" stroke-width=\"1.3\" "
           "stroke-dasharray=\"6 4\"/>\n",
           x, kPlotTop, x, kPlotBottom);
    append(svg,
           "<text transform=\"translate(%.1f %.0f) rotate(-90)\" font-size=\"11.5\" text-anchor=\"end\" "
           "fill=\"#444\">memcpy, %s: %s MB/s</text>\n",
           baseline, kPlotTop + 8, size_text(reference.bytes).c_str(),
           speed_text(reference.memcpy_mb_per_s).c_str());
    // Reserves the caption's strip for place_label, with a fixed length of 230 pixels rather than
    // one measured from the text.
    taken.push_back({baseline - 12, kPlotTop, baseline + 2, kPlotTop + 230});
    previous_x = x;
    previous_on_left = on_left;
  }

  // Marks first, so that labels keep clear of every mark, not only of the
  // ones drawn before them.
  for (const BenchRow* row : points) {
    const size_t engine = index_of(engines, row->engine_name);
    const size_t file = index_of(files, row->file_label);
    const double x = x_of(decompress_megabytes_per_second(*row));
    const double y = y_of(compression_ratio(*row));
    // The title inside the group is what SVG viewers show as a tooltip, so a mark without a label
    // can still be identified.
    append(svg, "<g><title>%s on %s: ratio %.3f, %.0f MB/s (%.0f%% of memcpy)</title>\n",
           escape_xml(row->engine_name).c_str(), escape_xml(row->file_label).c_str(), compression_ratio(*row),
           decompress_megabytes_per_second(*row), percent_of_memcpy(*row));
    append_mark(svg, marks.shape_of_file[file], marks.style_of_file[file], x, y,
                kEngineColours[engine % std::size(kEngineColours)]);
    append(svg, "</g>\n");
    // Slightly larger than the biggest outline, which reaches 7.2 pixels above and below its
    // centre.
    taken.push_back({x - 7, y - 8, x + 7, y + 8});
  }
  // Each mark is labelled with its file, in its engine's colour.
  append(svg, "<g font-size=\"10.5\">\n");
  // Labels are placed in row order, so earlier rows have first choice and a later one may find no
  // room.
  for (const BenchRow* row : points) {
    // A copy's marks sit on the memcpy lines; labels there would only
    // repeat the legend.
    if (row->stream_bytes == row->input_bytes && decompress_megabytes_per_second(*row) > 0.5 * memcpy_megabytes_per_second(*row)) {
      continue;
    }
    const size_t engine = index_of(engines, row->engine_name);
    Box placed;
    // Measures the label before escaping, since an escaped ampersand still shows as one character.
    if (!place_label(x_of(decompress_megabytes_per_second(*row)), y_of(compression_ratio(*row)),
                     row->file_label.size(), taken, placed)) {
      continue;
    }
    taken.push_back(placed);
    // Text starts at the box's left edge whichever side was chosen; the baseline sits 2.5 pixels
    // above the bottom to leave room for descenders.
    append(svg, "<text x=\"%.1f\" y=\"%.1f\" fill=\"%s\">%s</text>\n", placed.left, placed.bottom - 2.5,
           kEngineColours[engine % std::size(kEngineColours)],
           escape_xml(row->file_label).c_str());
  }
  append(svg, "</g>\n");

  // Legend: engines by colour, files by mark.
  double y = kPlotTop + 4;
  append(svg, "<g font-size=\"13\" fill=\"#222\">\n");
  append(svg, "<text x=\"%.0f\" y=\"%.0f\" font-weight=\"bold\">Engine</text>\n", kLegendLeft, y);
  for (size_t i = 0; i < engines.size(); ++i) {
    // y is the baseline of the current legend line and is advanced before each entry, so sections
    // can be added without fixed positions.
    y += 22;
    append(svg, "<rect x=\"%.0f\" y=\"%.0f\" width=\"14\" height=\"14\" rx=\"3\" fill=\"%s\"/>\n", kLegendLeft,
           y - 11, kEngineColours[i % std::size(kEngineColours)]);
    append(svg, "<text x=\"%.0f\" y=\"%.0f\">%s</text>\n", kLegendLeft + 22, y, escape_xml(engines[i]).c_str());
  }
  y += 22;
  append(svg,
         "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"#555\" stroke-width=\"1.3\" "
         "stroke-dasharray=\"6 4\"/>\n",
         kLegendLeft, y - 4, kLegendLeft + 14, y - 4);
  append(svg, "<text x=\"%.0f\" y=\"%.0f\">memcpy, same size</text>\n", kLegendLeft + 22, y);
  y += 34;
  if (marks.by_kind_and_size) {
    append(svg, "<text x=\"%.0f\" y=\"%.0f\" font-weight=\"bold\">File</text>\n", kLegendLeft, y);
    for (size_t i = 0; i < marks.kinds.size(); ++i) {
      y += 22;
      // The index in kinds is the shape number choose_file_marks assigned. Legend marks are grey
      // because colour stands for the engine.
      append_mark(svg, i, 0, kLegendLeft + 7, y - 4, "#444");
      append(svg, "<text x=\"%.0f\" y=\"%.0f\">%s</text>\n", kLegendLeft + 22, y, escape_xml(marks.kinds[i]).c_str());
    }
    y += 34;
    append(svg, "<text x=\"%.0f\" y=\"%.0f\" font-weight=\"bold\">Size</text>\n", kLegendLeft, y);
    for (size_t i = 0; i < marks.sizes.size(); ++i) {
      y += 22;
      // Here the shape is held at the circle and only the fill varies, the index in sizes being
      // the style number.
      append_mark(svg, 0, i, kLegendLeft + 7, y - 4, "#444");
      append(svg, "<text x=\"%.0f\" y=\"%.0f\">%s</text>\n", kLegendLeft + 22, y, size_text(marks.sizes[i]).c_str());
    }
  } else {
    append(svg, "<text x=\"%.0f\" y=\"%.0f\" font-weight=\"bold\">File</text>\n", kLegendLeft, y);
    for (size_t i = 0; i < marks.files.size(); ++i) {
      y += 22;
      append_mark(svg, marks.shape_of_file[i], marks.style_of_file[i], kLegendLeft + 7, y - 4, "#444");
      append(svg, "<text x=\"%.0f\" y=\"%.0f\">%s</text>\n", kLegendLeft + 22, y, escape_xml(marks.files[i]).c_str());
    }
  }
  append(svg, "</g>\n</svg>\n");
  return svg;
}
