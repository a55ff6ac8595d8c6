// Memory for the buffers the encoder reads at random: the match index and the
// input. At 64 MiB and more, a random load misses the TLB as well as the
// caches, and with 4 KiB pages the page walk costs about as much as the load
// itself. Asking for transparent huge pages removes most of those walks.
#pragma once

#include <cstdint>

// bytes of fresh pages from the system, so all zero (an encoder's empty
// index is zeros, and its workspace needs no fill), on a huge-page boundary
// and marked for huge pages where the system offers them; where it does
// not, plain pages serve just the same. nullptr when there is no memory.
// Released with release_huge_page_memory and the same size.
uint8_t* allocate_huge_page_memory(uint64_t bytes);
void release_huge_page_memory(uint8_t* memory, uint64_t bytes);
