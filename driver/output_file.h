// Writing the output file so that a failed run never leaves a partial or
// wrong file under the output name, nor damages a file already there.
#pragma once

#include <cstdint>
#include <string>

// Writes count bytes as the file output_name with the permission bits
// permissions (read, write and execute for owner, group and others; the
// set-user-ID, set-group-ID and sticky bits are dropped), and reports
// whether the whole file reached its place.
//
// Where output_name is new, a regular file, or a symlink (chain) ending in
// one or in nothing, the bytes go to a temporary file in the directory of
// the final target, which is renamed onto the target only once it has been
// written and closed without error. The temporary is created private (0600)
// and given the permissions before any byte is written, so the file is
// never readable by more users than its final bits allow, and the umask has
// no say. A replaced file keeps, where allowed, its owner. On failure
// (setting the bits included) the temporary is removed and the target is
// left as it was; a symlink stays a symlink. A target that fopen("wb") could
// not open for writing is refused.
//
// Where the name ends in something that is not a regular file (a device, a
// FIFO), the bytes are written to it directly, as fopen("wb") would, and it
// keeps its own mode.
bool write_output_file(const std::string& output_name, const uint8_t* bytes, uint32_t count, uint32_t permissions);

// The bits of a file mode that an output takes over from its input.
inline constexpr uint32_t kPermissionBits = 0777;

// What the benchmarks give the files they write (caches, tables, charts).
inline constexpr uint32_t kBenchFilePermissions = 0644;
