#!/usr/bin/env python3
"""Round-trips files through both codecs of an installed shared libquelvoran,
loaded with ctypes: what any language with a C FFI can do.

    round_trip.py LIBRARY FILE...     (LIBRARY: PREFIX/lib/libquelvoran.so)
"""
import ctypes
import sys


def load(path):
    lib = ctypes.CDLL(path)
    size_t, void_p = ctypes.c_size_t, ctypes.c_void_p
    lib.quelvoran_version_string.restype = ctypes.c_char_p
    lib.quelvoran_version_string.argtypes = []
    lib.quelvoran_error_name.restype = ctypes.c_char_p
    lib.quelvoran_error_name.argtypes = [size_t]
    lib.quelvoran_is_error.restype = ctypes.c_uint
    lib.quelvoran_is_error.argtypes = [size_t]
    lib.quelvoran_compress_bound.restype = size_t
    lib.quelvoran_compress_bound.argtypes = [size_t]
    for codec in ("trevalin", "morsquet"):
        for name, args in (("compress", [void_p, size_t, void_p, size_t]),
                           ("decompress", [void_p, size_t, void_p, size_t]),
                           ("decoded_size", [void_p, size_t])):
            function = getattr(lib, f"quelvoran_{codec}_{name}")
            function.restype = size_t
            function.argtypes = args
    return lib


def round_trip(lib, codec, data):
    def call(name, *args):
        return getattr(lib, f"quelvoran_{codec}_{name}")(*args)

    def fail(what, result):
        print(f"  {codec}: {what}: {lib.quelvoran_error_name(result).decode()}")
        return False

    source = ctypes.create_string_buffer(data, len(data))
    bound = lib.quelvoran_compress_bound(len(data))
    stream = ctypes.create_string_buffer(max(bound, 1))
    stream_size = call("compress", source, len(data), stream, bound)
    if lib.quelvoran_is_error(stream_size):
        return fail("compress", stream_size)
    size = call("decoded_size", stream, stream_size)
    if lib.quelvoran_is_error(size) or size != len(data):
        return fail(f"decoded_size {size}", size)
    output = ctypes.create_string_buffer(max(size, 1))
    got = call("decompress", stream, stream_size, output, size)
    if lib.quelvoran_is_error(got):
        return fail("decompress", got)
    if output.raw[:got] != data:
        print(f"  {codec}: decoded bytes differ from the file")
        return False
    print(f"  {codec}: {len(data)} bytes -> {stream_size} bytes -> {got} bytes")
    return True


def main(arguments):
    if len(arguments) < 3:
        print(__doc__.strip())
        return 2
    lib = load(arguments[1])
    print(f"libquelvoran {lib.quelvoran_version_string().decode()} through ctypes")
    failed = 0
    for path in arguments[2:]:
        with open(path, "rb") as file:
            data = file.read()
        print(path)
        for codec in ("trevalin", "morsquet"):
            failed += not round_trip(lib, codec, data)
    print("all passed" if failed == 0 else f"{failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
