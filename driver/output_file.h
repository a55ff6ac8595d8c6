// Writing the output file so that a failed run never leaves a partial or
// wrong file under the output name, nor damages a file already there.
#pragma once

#include <cstdint>
#include <string>

// Writes count bytes as the file output_name and reports whether the whole
// file reached its place.
//
// Where output_name is new, a regular file, or a symlink (chain) ending in
// one or in nothing, the bytes go to a temporary file in the directory of
// the final target, which is renamed onto the target only once it has been
// written and closed without error. On failure the temporary is removed and
// the target is left as it was; a symlink stays a symlink. The new file gets
// what fopen("wb") would leave: 0666 minus the umask for a new file, the old
// file's mode (and, where allowed, owner) for a replaced one; a target that
// fopen("wb") could not open for writing is refused.
//
// Where the name ends in something that is not a regular file (a device, a
// FIFO), the bytes are written to it directly, as fopen("wb") would.
bool write_output_file(const std::string& output_name, const uint8_t* bytes, uint32_t count);
