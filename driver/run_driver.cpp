#include "driver/run_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/buffer_layout.h"
#include "driver/file_naming.h"
#include "driver/huge_page_memory.h"
#include "driver/input_file.h"
#include "driver/memcpy_benchmark.h"
#include "driver/messages.h"
#include "driver/output_file.h"
#include "driver/page_prefault.h"
#include "driver/process_clock.h"
#include "driver/progress_meter.h"
#include "driver/rate_report.h"

namespace {

// Exactly two arguments after the program name start the copy benchmark.
constexpr int kBenchmarkArgumentCount = 3;

uint8_t* allocate_or_fail(uint64_t bytes, const char* input_name) {
  void* memory = std::malloc(static_cast<size_t>(bytes));
  if (memory == nullptr) fail_out_of_memory(input_name);
  return static_cast<uint8_t*>(memory);
}

uint8_t* allocate_huge_or_fail(uint64_t bytes, const char* input_name) {
  uint8_t* memory = allocate_huge_page_memory(bytes);
  if (memory == nullptr) fail_out_of_memory(input_name);
  return memory;
}

struct CodecRun {
  uint32_t bytes_produced;
  int32_t clock_start;
  int32_t clock_end;
};

CodecRun decompress_and_report(const Codec& codec, const uint8_t* input_buffer, uint32_t input_size,
                               uint8_t* output_buffer, const char* input_name) {
  CodecRun run;
  // The timed decode then writes to resident pages, as the copy benchmark's
  // memcpy does, so the two figures compare like with like. Only the pages
  // this stream's items reach are touched: a bound from the stream's size
  // alone made 16 (Trevalin) or 4 (Morsquet) times the stream resident.
  if (codec.decoded_length != nullptr) {
    prefault_pages(output_buffer, reachable_output_bytes(codec.decoded_length(input_buffer, input_size)));
  }
  run.clock_start = wait_for_clock_tick();
  run.bytes_produced = codec.decompress(input_buffer, input_size, output_buffer);
  run.clock_end = process_clock();
  // A decoder that reports a length beyond the buffer broke its contract;
  // its output cannot be trusted any more than a damaged stream's.
  if (run.bytes_produced == kDamagedStream || run.bytes_produced > kMaxDecodedBytes) {
    fail_cant_decode(input_name);
  }
  std::printf("RAM-to-RAM performance: %d MB/s.\n",
              printed_figure(rate_report_value(run.bytes_produced, run.clock_start, run.clock_end,
                                               kMegabyteShift)));
  return run;
}

CodecRun compress_and_report(const Codec& codec, const uint8_t* input_buffer, uint32_t input_size,
                             uint8_t* output_buffer, uint8_t* workspace) {
  CodecRun run;
  ProgressMeter meter(input_size);
  // Fresh pages, as for a decode: left untouched, the timed encode would pay
  // the kernel for zeroing each one (more than half of a 1 MiB Trevalin run).
  // The workspace's stay zero, which spares the encoder filling its tables.
  prefault_pages(output_buffer, compress_output_capacity(input_size));
  if (workspace != nullptr) {
    prefault_pages(workspace, codec_workspace_used(codec, input_size));
  }
  run.clock_start = wait_for_clock_tick();
  const CodecStats stats =
      codec.compress(input_buffer, input_size, output_buffer, workspace, progress_callback(meter), WorkspaceContents::kAllZero);
  run.bytes_produced = stats.bytes_written;
  // The closing lines fall inside the timed interval, as they always have.
  meter.finish();
  if (codec.reports_full_runs) {
    std::printf("NumberOfFullLiterals (lower-the-better): %d\n", printed_figure(stats.full_literal_runs));
  }
  run.clock_end = process_clock();
  std::printf("RAM-to-RAM performance: %d KB/s.\n",
              printed_figure(rate_report_value(input_size, run.clock_start, run.clock_end, kKilobyteShift)));
  return run;
}

}  // namespace

void run_driver(int argument_count, char** arguments, const Codec& codec) {
  std::printf("Quelvoran '%s', an LZSS file compressor and RAM-to-RAM benchmark by the Quelvoran authors.\n",
              codec.variant_name);
  if (argument_count < 2) fail_usage();
  const char* const input_name = arguments[1];

  InputFile input = open_input(input_name);
  const uint32_t input_size = static_cast<uint32_t>(input.size);
  const bool decompressing = has_compressed_suffix(input_name);
  if (!decompressing && input_size > kMaxCompressInputBytes) fail_too_large_to_compress(input_name);

  const uint64_t output_capacity =
      decompressing ? uint64_t{kDecompressOutputBytes} : compress_output_capacity(input_size);
  uint8_t* const input_buffer = allocate_huge_or_fail(uint64_t{input_size} + kSlackBytes, input_name);
  uint8_t* const output_buffer = allocate_or_fail(output_capacity, input_name);
  // The encoder's index; its size depends on the window, not on the input.
  uint8_t* const workspace = !decompressing && codec.workspace_bytes > 0
                                 ? allocate_huge_or_fail(codec.workspace_bytes, input_name)
                                 : nullptr;
  // Where the output buffer cannot hold the copy benchmark's pool, a pool of
  // its own is taken now, so a shortage ends the run before any work is done.
  // Untouched pages cost nothing until the benchmark runs.
  const bool benchmarking = argument_count == kBenchmarkArgumentCount;
  uint8_t* const separate_pool = benchmarking && output_capacity < kMemcpyPoolBytes
                                     ? allocate_or_fail(kMemcpyPoolBytes, input_name)
                                     : nullptr;

  read_input(input, input_buffer, input_name);
  // Decoders over-read into the slack; zeros there make what a truncated or
  // damaged stream decodes to the same on every run.
  std::memset(input_buffer + input_size, 0, kSlackBytes);

  std::printf(decompressing ? "Decompressing %d bytes ...\n" : "Compressing %d bytes ...\n", input.size);
  // Console output waiting in the buffer would otherwise be written inside
  // the timed interval.
  std::fflush(stdout);
  const CodecRun run = decompressing
                           ? decompress_and_report(codec, input_buffer, input_size, output_buffer, input_name)
                           : compress_and_report(codec, input_buffer, input_size, output_buffer, workspace);

  const std::string output_name = output_name_for(input_name, decompressing);
  if (!write_output_file(output_name, output_buffer, run.bytes_produced, input.permissions)) {
    fail_cant_write(output_name);
  }

  if (benchmarking) {
    run_memcpy_benchmark(separate_pool != nullptr ? separate_pool : output_buffer, run.bytes_produced,
                         run.clock_start, run.clock_end);
  }

  std::free(separate_pool);
  release_huge_page_memory(workspace, codec.workspace_bytes);
  std::free(output_buffer);
  release_huge_page_memory(input_buffer, uint64_t{input_size} + kSlackBytes);
  std::exit(0);
}
