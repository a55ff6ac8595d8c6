/* Quelvoran: the Trevalin and Morsquet LZSS codecs, buffer to buffer.
 *
 * A C99 and C++ interface; <quelvoran/quelvoran.hpp> puts C++ names on top.
 *
 * Both codecs write a stream with no header, no length and no checksum:
 * items back to back, each a literal run of up to 31 bytes or a match token.
 * Trevalin matches 8 or 16 bytes within a 2 MiB window; Morsquet matches 8
 * bytes within 64 KiB and decodes faster. A stream tells neither its codec
 * nor its decoded size, so a caller keeps the codec with the stream, and
 * learns the size with quelvoran_*_decoded_size before sizing a buffer, or
 * keeps it too. The decoder detects every damage that would make it read or
 * write outside its buffers; a changed literal byte, a stream cut between
 * two items or a stream of the other codec can decode without error.
 *
 * Results. Every function that produces bytes returns a size_t that is
 * either a byte count or an error code in a reserved range at the top of
 * size_t; quelvoran_is_error tells them apart, quelvoran_get_error_code and
 * quelvoran_error_name tell which error. Later versions may add codes within
 * the range, which a program built today still reads as errors.
 *
 * Buffers. Each function reads src[0, src_size) and writes only
 * dst[0, dst_capacity): no slack is asked of the caller. A buffer of size 0
 * may be a null pointer. src and dst must not overlap.
 *
 * Threads. Every function keeps no state between calls and can be called
 * from any number of threads at once on buffers of their own.
 *
 * Memory. The decoders and the decoded-size walks allocate nothing. A
 * compression allocates its encoder's workspace for the length of the call
 * (quelvoran_*_workspace_size: 64 MiB for Trevalin, 8.5 MiB for Morsquet)
 * unless the caller lends one, and a scratch stream of the bound when the
 * destination is smaller than that.
 */
#ifndef QUELVORAN_H
#define QUELVORAN_H

#include <stddef.h>

#include "quelvoran/version.h"

#if defined(QUELVORAN_BUILDING_LIBRARY) && defined(__GNUC__)
#define QUELVORAN_API __attribute__((visibility("default")))
#else
#define QUELVORAN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version ------------------------------------------------------------ */

/* The version of the library, MAJOR * 10000 + MINOR * 100 + PATCH; it may
 * differ from the headers' QUELVORAN_VERSION_NUMBER when a program runs
 * against another shared library than it was built with. */
QUELVORAN_API unsigned quelvoran_version_number(void);
/* The same as text, "MAJOR.MINOR.PATCH"; static, never freed. */
QUELVORAN_API const char* quelvoran_version_string(void);

/* ---- Errors ------------------------------------------------------------- */

typedef enum {
  QUELVORAN_ERROR_NONE = 0,
  /* The stream is not one an encoder writes: an item runs past the end of
   * src, a match refers to bytes before the decoded start or closer than 8
   * bytes back, or the decoded data would exceed QUELVORAN_MAX_DECODED_SIZE. */
  QUELVORAN_ERROR_DAMAGED_STREAM = 1,
  /* The result would not fit dst_capacity; for a decode, the stream is
   * otherwise sound. */
  QUELVORAN_ERROR_DESTINATION_TOO_SMALL = 2,
  /* src_size beyond what the function takes: QUELVORAN_MAX_COMPRESS_INPUT_SIZE
   * for a compression, QUELVORAN_MAX_STREAM_SIZE for a decode. */
  QUELVORAN_ERROR_SOURCE_TOO_LARGE = 3,
  /* A compression found no memory for its workspace or scratch stream. */
  QUELVORAN_ERROR_OUT_OF_MEMORY = 4,
  /* A lent workspace is null or smaller than the codec's workspace size. */
  QUELVORAN_ERROR_WORKSPACE_TOO_SMALL = 5,
  /* Not an error: the reserved range is the QUELVORAN_ERROR_MAX_CODE largest
   * size_t values, (size_t)-code for each code. */
  QUELVORAN_ERROR_MAX_CODE = 120
} quelvoran_error_code;

/* 1 when result is an error code, 0 when it is a byte count. */
QUELVORAN_API unsigned quelvoran_is_error(size_t result);
/* The code of the error in result; QUELVORAN_ERROR_NONE for a byte count.
 * A code of a later version than the headers' is returned as it is. */
QUELVORAN_API quelvoran_error_code quelvoran_get_error_code(size_t result);
/* A short English phrase for result, such as "damaged stream"; "no error"
 * for a byte count, "unknown error" for a code this version does not know.
 * Static, never freed. */
QUELVORAN_API const char* quelvoran_error_name(size_t result);

/* ---- Limits ------------------------------------------------------------- */

/* A decode never yields more than 1 GiB; a larger dst_capacity acts as 1 GiB. */
#define QUELVORAN_MAX_DECODED_SIZE ((size_t)1 << 30)
/* The largest input either encoder takes: the programs' limit too. */
#define QUELVORAN_MAX_COMPRESS_INPUT_SIZE ((size_t)1040203264)
/* Streams of 2 GiB or more are refused: no encoder writes one. */
#define QUELVORAN_MAX_STREAM_SIZE (((size_t)1 << 31) - 1)

/* The most stream bytes an input of n bytes can take under either codec
 * (every byte a literal, one header per 31), for n up to
 * QUELVORAN_MAX_COMPRESS_INPUT_SIZE: a constant expression for static
 * buffers. */
#define QUELVORAN_COMPRESS_BOUND(n) ((size_t)(n) + ((size_t)(n) + 30) / 31)

/* QUELVORAN_COMPRESS_BOUND(src_size), or the SOURCE_TOO_LARGE error above
 * QUELVORAN_MAX_COMPRESS_INPUT_SIZE. */
QUELVORAN_API size_t quelvoran_compress_bound(size_t src_size);

/* ---- Trevalin ----------------------------------------------------------- */

/* Encodes src into dst and returns the stream's length; the stream is the
 * one quelvoran-trevalin writes for the same bytes. Reads src[0, src_size),
 * writes dst[0, dst_capacity). Allocates the workspace for the call, and a
 * scratch stream when dst_capacity is below the bound. Errors:
 * SOURCE_TOO_LARGE above QUELVORAN_MAX_COMPRESS_INPUT_SIZE (src is not read);
 * DESTINATION_TOO_SMALL when the stream is longer than dst_capacity (dst may
 * then hold anything in [0, dst_capacity)); OUT_OF_MEMORY. */
QUELVORAN_API size_t quelvoran_trevalin_compress(const void* src, size_t src_size, void* dst, size_t dst_capacity);

/* The bytes of workspace a Trevalin compression uses. */
QUELVORAN_API size_t quelvoran_trevalin_workspace_size(void);

/* As quelvoran_trevalin_compress, in the caller's workspace of
 * workspace_size bytes (any alignment, any contents, overwritten by the
 * call); allocates nothing when dst_capacity is at least the bound. One
 * workspace serves one compression at a time. Error WORKSPACE_TOO_SMALL when
 * workspace is null or workspace_size is below
 * quelvoran_trevalin_workspace_size(). */
QUELVORAN_API size_t quelvoran_trevalin_compress_with_workspace(const void* src, size_t src_size, void* dst,
                                                                size_t dst_capacity, void* workspace,
                                                                size_t workspace_size);

/* Decodes the stream src into dst and returns the decoded length. Reads no
 * byte outside src[0, src_size), reads and writes no byte outside
 * dst[0, dst_capacity), however damaged the stream; allocates nothing.
 * Errors: SOURCE_TOO_LARGE above QUELVORAN_MAX_STREAM_SIZE; DAMAGED_STREAM
 * when the stream is damaged anywhere; else DESTINATION_TOO_SMALL when it
 * decodes to more than dst_capacity bytes. The decoded bytes are
 * dst[0, result); bytes after result, up to dst_capacity, may be changed
 * too. On an error dst[0, dst_capacity) holds whatever the decode reached. */
QUELVORAN_API size_t quelvoran_trevalin_decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity);

/* The length quelvoran_trevalin_decompress would return for a large enough
 * dst, or the same DAMAGED_STREAM / SOURCE_TOO_LARGE error, from a walk over
 * the stream's items that copies nothing. Reads only src[0, src_size). */
QUELVORAN_API size_t quelvoran_trevalin_decoded_size(const void* src, size_t src_size);

/* The bytes of workspace quelvoran_trevalin_compress_threaded uses with
 * threads threads (0: the machine's cores; at most 64 are used); as much as
 * quelvoran_trevalin_workspace_size() for one, about 83 MiB + 3.5 MiB a
 * thread for more. */
QUELVORAN_API size_t quelvoran_trevalin_threaded_workspace_size(unsigned threads);

/* Writes exactly the stream quelvoran_trevalin_compress writes, whatever
 * threads is, with up to threads threads (0: the machine's cores; at most 64)
 * searching for matches, the calling thread among them. Inputs whose search
 * does not split (up to 1,966,098 bytes) run on the calling thread alone,
 * and so does everything when the system starts no thread. With workspace
 * null it allocates one of quelvoran_trevalin_threaded_workspace_size(threads)
 * bytes for the call; otherwise workspace must hold that many bytes
 * (WORKSPACE_TOO_SMALL if not) and nothing is allocated but the threads
 * themselves, started and ended within the call. Errors as
 * quelvoran_trevalin_compress. */
QUELVORAN_API size_t quelvoran_trevalin_compress_threaded(const void* src, size_t src_size, void* dst,
                                                          size_t dst_capacity, unsigned threads, void* workspace,
                                                          size_t workspace_size);

/* ---- Morsquet: the same contracts ---------------------------------------- */

/* The threaded workspace is about 16.5 MiB a thread for more than one; an
 * input too short to give each thread a segment of its own uses fewer
 * threads, down to the calling thread alone. */

QUELVORAN_API size_t quelvoran_morsquet_compress(const void* src, size_t src_size, void* dst, size_t dst_capacity);
QUELVORAN_API size_t quelvoran_morsquet_workspace_size(void);
QUELVORAN_API size_t quelvoran_morsquet_compress_with_workspace(const void* src, size_t src_size, void* dst,
                                                                size_t dst_capacity, void* workspace,
                                                                size_t workspace_size);
QUELVORAN_API size_t quelvoran_morsquet_decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity);
QUELVORAN_API size_t quelvoran_morsquet_decoded_size(const void* src, size_t src_size);
QUELVORAN_API size_t quelvoran_morsquet_threaded_workspace_size(unsigned threads);
QUELVORAN_API size_t quelvoran_morsquet_compress_threaded(const void* src, size_t src_size, void* dst,
                                                          size_t dst_capacity, unsigned threads, void* workspace,
                                                          size_t workspace_size);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUELVORAN_H */
