// Touching the part of the decompression buffer a decode can reach before the
// clock starts. The buffer is 1 GiB of fresh pages; left untouched, the timed
// decode would pay for every page fault and the kernel's zeroing of each new
// page, and the printed figure would measure the kernel rather than the
// decoder.
#pragma once

#include <cstdint>

// The most bytes a decode can write when the items of its stream add up to
// decoded_length bytes: the block moves spill up to the slack past them.
// Never more than the buffer.
uint64_t reachable_output_bytes(uint64_t decoded_length);

// Writes a zero into every page of buffer[0, bytes). The content there is
// undefined to the decoder anyway; the writes only make the pages resident.
void prefault_output(uint8_t* buffer, uint64_t bytes);
