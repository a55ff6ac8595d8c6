/*
 * Renders the same rows as aligned console text and as CSV. Both take ratio, speeds and percentage
 * from the same row functions, so those figures differ only in rounding. The CSV is built whole in
 * memory and handed over in one write.
 */
#include "bench/harness/result_table.h"

#include <cinttypes>
#include <string>

#include "driver/output_file.h"

namespace {

// Quotes a field only when it holds a comma, a quote or a newline, and doubles each quote inside:
// a"b becomes "a""b".
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

void print_result_table(std::FILE* out, std::span<const BenchRow> rows) {
  std::fprintf(out, "%-16s %-12s %11s %11s %7s %14s %12s %12s %9s  %s\n", "File", "Engine", "Bytes", "Stream",
               "Ratio", "Compress KB/s", "Decode MB/s", "memcpy MB/s", "% memcpy", "Note");
  for (const BenchRow& row : rows) {
    std::fprintf(out, "%-16s %-12s %11" PRIu64, row.file_label.c_str(), row.engine_name.c_str(), row.input_bytes);
    if (row.measured) {
      std::fprintf(out, " %11" PRIu64 " %7.3f %14.1f %12.1f %12.1f %8.1f%%", row.stream_bytes, compression_ratio(row),
                   compress_kilobytes_per_second(row), decompress_megabytes_per_second(row),
                   memcpy_megabytes_per_second(row), percent_of_memcpy(row));
    } else {
      // Six dashes in the widths of the six figures keep the note in its column; the last is 9
      // wide because %8.1f and its percent sign take 9.
      std::fprintf(out, " %11s %7s %14s %12s %12s %9s", "-", "-", "-", "-", "-", "-");
    }
    std::fprintf(out, "  %s%s\n", row.failed ? "FAILED: " : "", row.note.c_str());
  }
}

bool write_result_csv(const char* path, std::span<const BenchRow> rows) {
  std::string text =
      "file,file_bytes,engine,source,input_bytes,stream_bytes,ratio,compress_seconds,compress_runs,"
      "compress_kb_per_s,decompress_mb_per_s,memcpy_mb_per_s,percent_of_memcpy,measured,failed,note\n";
  for (const BenchRow& row : rows) {
    char figures[512];
    // Fills the 14 columns from file_bytes to failed in the header's order, with a comma at each
    // end for the label and note joined on below. Those two stay out of the fixed buffer, so their
    // length cannot cut the figures short. An unmeasured row is marked by measured = 0, not by
    // dashes.
    std::snprintf(figures, sizeof figures,
                  ",%" PRIu64 ",%s,%s,%" PRIu64 ",%" PRIu64 ",%.4f,%.6f,%u,%.2f,%.2f,%.2f,%.2f,%d,%d,", row.file_bytes,
                  csv_field(row.engine_name).c_str(), stream_source_name(row.source), row.input_bytes,
                  row.stream_bytes, compression_ratio(row), row.compress_seconds, row.compress_runs,
                  compress_kilobytes_per_second(row), decompress_megabytes_per_second(row),
                  memcpy_megabytes_per_second(row), percent_of_memcpy(row), row.measured ? 1 : 0,
                  row.failed ? 1 : 0);
    text += csv_field(row.file_label) + figures + csv_field(row.note) + "\n";
  }
  return write_output_file(path, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), kBenchFilePermissions);
}
