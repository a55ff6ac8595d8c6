// What the public decode is held to: the caller's buffers have no slack, so
// the stream and every destination end exactly at a guard page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

struct PublicDecodeCodec {
  const char* name;
  size_t (*decompress)(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept;
  size_t (*decoded_size)(const void* src, size_t src_size) noexcept;
  ModelDecodeFunction model_decode;
};

// The fuzz input as a stream with nothing behind it. Where the model finds
// it sound, decoded_size and a decode into exactly that many bytes agree
// with the model, and every capacity tried below it, from one byte short
// down to none, gives the too-small error; where the model finds it damaged
// in any way, a decode at any capacity and decoded_size say damaged.
void check_public_decode(const PublicDecodeCodec& codec, const uint8_t* data, size_t size);
