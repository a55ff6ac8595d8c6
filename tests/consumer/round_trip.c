/* Round-trips each file named on the command line through both codecs of an
 * installed libquelvoran from plain C99, through the C header alone: the
 * bound suffices, a destination one byte short is refused, a lent workspace
 * gives the same stream and a short one is refused, and decoded_size tells
 * the buffer to allocate. */
#include <quelvoran/quelvoran.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One codec's entry points as plain pointers, so that round_trip can run the same checks on either
   codec. Byte counts and failures come back in the same size_t, so a result is a length only once
   the error functions have ruled out a failure. */
typedef struct {
  const char* name;
  size_t (*compress)(const void*, size_t, void*, size_t);
  size_t (*compress_with_workspace)(const void*, size_t, void*, size_t, void*, size_t);
  size_t (*workspace_size)(void);
  size_t (*decompress)(const void*, size_t, void*, size_t);
  size_t (*decoded_size)(const void*, size_t);
} codec_api;

/* The initialisers are positional and must follow the field order. compress and decompress have
   the same type, so swapping them would still compile. */
static const codec_api codecs[] = {
    {"trevalin", quelvoran_trevalin_compress, quelvoran_trevalin_compress_with_workspace,
     quelvoran_trevalin_workspace_size, quelvoran_trevalin_decompress, quelvoran_trevalin_decoded_size},
    {"morsquet", quelvoran_morsquet_compress, quelvoran_morsquet_compress_with_workspace,
     quelvoran_morsquet_workspace_size, quelvoran_morsquet_decompress, quelvoran_morsquet_decoded_size},
};

/* Returns 1 or 0, never another value, so callers can fold it into ok with &=. A call that
   succeeds where it should have failed counts as a miss too, and its byte count is printed. */
static int expect_error(const char* what, size_t result, quelvoran_error_code code) {
  if (quelvoran_get_error_code(result) == code) return 1;
  printf("  %s: expected error %d, got %zu (%s)\n", what, (int)code, result, quelvoran_error_name(result));
  return 0;
}

/* Returns a malloc'd buffer that the caller frees, or NULL when the file does not open or memory
   runs out. An empty file gives a buffer with *size 0, which keeps it apart from a failure. */
static unsigned char* read_file(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  size_t capacity = 1 << 16, used = 0;
  unsigned char* bytes = malloc(capacity);
  size_t got;
  while (bytes != NULL && (got = fread(bytes + used, 1, capacity - used, file)) > 0) {
    used += got;
    /* Growing must come before the next fread: with no room left it would be asked for 0 bytes,
       return 0 and look like the end of the file. A file of exactly 65,536 bytes fills the buffer,
       doubles it to 131,072, and the next read of 0 ends the loop. */
    if (used == capacity) bytes = realloc(bytes, capacity *= 2);
  }
  fclose(file);
  *size = used;
  return bytes;
}

/* Returns 1 only if every check passed. It stops at once where the later steps would lack a stream
   or a size to work with; other mismatches clear ok and the run goes on. */
static int round_trip(const codec_api* codec, const unsigned char* input, size_t size) {
  int ok = 1;
  const size_t bound = quelvoran_compress_bound(size);
  unsigned char* stream = malloc(bound + 1);
  unsigned char* again = malloc(bound + 1);
  const size_t workspace_bytes = codec->workspace_size();
  unsigned char* workspace = malloc(workspace_bytes);
  const size_t stream_size = codec->compress(input, size, stream, bound);
  if (quelvoran_is_error(stream_size)) {
    printf("  compress: %s\n", quelvoran_error_name(stream_size));
    return 0;
  }
  const size_t again_size = codec->compress_with_workspace(input, size, again, bound, workspace, workspace_bytes);
  /* The sizes are compared first, so memcmp reads only bytes that both calls reported writing. */
  if (again_size != stream_size || memcmp(again, stream, stream_size) != 0) {
    printf("  compress with a workspace: %zu bytes (%s), not the same stream\n", again_size,
           quelvoran_error_name(again_size));
    ok = 0;
  }
  /* From here on again is only scratch space: its contents have been compared and may be
     overwritten. */
  ok &= expect_error("a short workspace", codec->compress_with_workspace(input, size, again, bound, workspace,
                                                                          workspace_bytes - 1),
                     QUELVORAN_ERROR_WORKSPACE_TOO_SMALL);
  /* For an empty stream, stream_size - 1 would wrap to the largest size_t and promise a huge
     destination. */
  if (stream_size > 0) {
    ok &= expect_error("compress one byte short", codec->compress(input, size, again, stream_size - 1),
                       QUELVORAN_ERROR_DESTINATION_TOO_SMALL);
  }
  const size_t decoded_size = codec->decoded_size(stream, stream_size);
  if (decoded_size != size) {
    printf("  decoded_size: %zu (%s), the input has %zu\n", decoded_size, quelvoran_error_name(decoded_size), size);
    return 0;
  }
  /* The extra byte keeps the request above zero for an empty input, where malloc(0) may return
     NULL. The decoder is still told decoded_size. */
  unsigned char* output = malloc(decoded_size + 1);
  const size_t decoded = codec->decompress(stream, stream_size, output, decoded_size);
  if (decoded != size || memcmp(output, input, size) != 0) {
    printf("  decompress: %zu bytes (%s), not the input\n", decoded, quelvoran_error_name(decoded));
    ok = 0;
  } else if (decoded_size > 0) {
    /* Runs only after output has been compared, since this call may overwrite it. */
    ok &= expect_error("decompress one byte short", codec->decompress(stream, stream_size, output, decoded_size - 1),
                       QUELVORAN_ERROR_DESTINATION_TOO_SMALL);
  }
  printf("  %s: %zu bytes -> %zu bytes -> %zu bytes\n", codec->name, size, stream_size, decoded);
  free(output);
  free(workspace);
  free(again);
  free(stream);
  return ok;
}

/* Exits with 0 when all passed, 1 when a round trip failed, and 2 for missing arguments or a file
   that could not be read, which ends the run without totals. */
int main(int argument_count, char** arguments) {
  if (argument_count < 2) {
    printf("usage: %s FILE...\n", arguments[0]);
    return 2;
  }
  /* Prints the library's own version beside that of the headers compiled against, so a mixed
     installation shows in the output. Nothing compares the two. */
  printf("libquelvoran %s, %u (headers %s, %d)\n", quelvoran_version_string(), quelvoran_version_number(),
         QUELVORAN_VERSION_STRING, QUELVORAN_VERSION_NUMBER);
  int passed = 0, failed = 0;
  for (int a = 1; a < argument_count; ++a) {
    size_t size = 0;
    unsigned char* input = read_file(arguments[a], &size);
    if (input == NULL) {
      printf("%s: cannot open\n", arguments[a]);
      return 2;
    }
    printf("%s\n", arguments[a]);
    /* Each file counts once per codec, so two files add four to the totals. */
    for (size_t c = 0; c < sizeof codecs / sizeof codecs[0]; ++c) {
      if (round_trip(&codecs[c], input, size)) {
        ++passed;
      } else {
        printf("  %s: FAILED\n", codecs[c].name);
        ++failed;
      }
    }
    free(input);
  }
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
