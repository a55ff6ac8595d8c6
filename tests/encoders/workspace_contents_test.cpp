// An encoder takes a workspace in one of two states: fresh zero pages, where
// it skips filling its tables (the programs, and the library when it
// allocates), or anything at all (a lent or reused workspace), which it
// must clear first. Both must give the stream the other gives, and only the
// leading workspace_used bytes may matter.
#include <gtest/gtest.h>

#include <cstring>

#include "common/buffer_layout.h"
#include "driver/huge_page_memory.h"
#include "driver/progress_meter.h"
#include "morsquet/morsquet.h"
#include "tests/encoders/encoder_inputs.h"
#include "trevalin/trevalin.h"

namespace {

struct ZeroedWorkspace {
  explicit ZeroedWorkspace(const Codec& codec)
      : bytes(codec.workspace_bytes), memory(allocate_huge_page_memory(bytes)) {}
  ~ZeroedWorkspace() { release_huge_page_memory(memory, bytes); }
  ZeroedWorkspace(const ZeroedWorkspace&) = delete;
  ZeroedWorkspace& operator=(const ZeroedWorkspace&) = delete;
  uint64_t bytes;
  uint8_t* memory;
};

Bytes encode(const Codec& codec, const Bytes& input, uint8_t* workspace, WorkspaceContents contents) {
  const uint32_t size = static_cast<uint32_t>(input.size());
  Bytes padded(input);
  padded.resize(input.size() + kSlackBytes);
  Bytes stream(compress_output_capacity(size));
  std::FILE* quiet = std::fopen("/dev/null", "w");
  ProgressMeter meter(size, quiet);
  const CodecStats stats = codec.compress(padded.data(), size, stream.data(), workspace, progress_callback(meter), contents);
  std::fclose(quiet);
  stream.resize(stats.bytes_written);
  return stream;
}

class WorkspaceContentsTest : public testing::TestWithParam<const Codec*> {};

TEST_P(WorkspaceContentsTest, ZeroPagesAndAnyContentsGiveTheSameStream) {
  const Codec& codec = *GetParam();
  // Past Morsquet's window, and with every kind of key: repeats, new keys,
  // keys with one occurrence.
  const Bytes text = text_input(300000, 7);
  const Bytes random = random_input(200000, 8);

  ZeroedWorkspace fresh(codec);
  ASSERT_NE(fresh.memory, nullptr);
  const Bytes reference = encode(codec, text, fresh.memory, WorkspaceContents::kAllZero);

  ZeroedWorkspace dirty(codec);
  ASSERT_NE(dirty.memory, nullptr);
  for (const int fill : {0x00, 0x5A, 0xFF}) {
    SCOPED_TRACE(fill);
    std::memset(dirty.memory, fill, codec_workspace_used(codec, static_cast<uint32_t>(text.size())));
    EXPECT_EQ(encode(codec, text, dirty.memory, WorkspaceContents::kAny), reference);
  }
  // What an earlier encode of other data left behind.
  encode(codec, random, dirty.memory, WorkspaceContents::kAny);
  EXPECT_EQ(encode(codec, text, dirty.memory, WorkspaceContents::kAny), reference);
}

INSTANTIATE_TEST_SUITE_P(BothCodecs, WorkspaceContentsTest, testing::Values(&kTrevalinCodec, &kMorsquetCodec),
                         [](const auto& test_info) { return std::string(test_info.param->variant_name); });

}  // namespace
