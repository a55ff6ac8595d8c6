// Making fresh buffers resident before the clock starts. The decompression
// buffer is 1 GiB of fresh pages, and an encoder's output and workspace are
// fresh too; left untouched, a timed run would pay for every page fault and
// the kernel's zeroing of each new page, and the printed figure would
// measure the kernel rather than the codec.
#pragma once

#include <cstdint>

// The most bytes a decode can write when the items of its stream add up to
// decoded_length bytes: the block moves spill up to the slack past them.
// Never more than the buffer.
uint64_t reachable_output_bytes(uint64_t decoded_length);

// Writes a zero into every page of buffer[0, bytes): the pages become
// resident, and fresh ones stay all zero.
void prefault_pages(uint8_t* buffer, uint64_t bytes);
