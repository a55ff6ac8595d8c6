// The scratch memory an encoder under test is handed. One buffer serves the
// whole test process, so each encode finds in it whatever the one before
// left, and the stream must not depend on that.
#pragma once

#include <cstdint>

// A buffer of at least bytes bytes, valid until the next call.
uint8_t* shared_codec_workspace(uint64_t bytes);
