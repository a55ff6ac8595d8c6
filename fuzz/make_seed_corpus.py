#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

The seeds are the formats' own examples: the example streams of each
decoder and the example inputs of each encoder, with the streams those
encoders must write added to the decode seeds, and the search's examples;
the long round trips get recipes that cross each window's and tier's edges. Run it again after changing
an example here; the files it writes are committed. Regression inputs found
by fuzzing sit beside them as regression-*, and this script leaves them be.
"""

import pathlib

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def distinct(count, first=0x20):
    """count bytes with no byte twice, so nothing in them repeats."""
    assert first + count <= 256
    return bytes(range(first, first + count))


def literal_runs(data):
    """data as literal runs of at most 31 bytes each, as the encoders write them."""
    out = bytearray()
    for start in range(0, len(data), 31):
        chunk = data[start:start + 31]
        out.append(len(chunk) << 3)
        out += chunk
    return bytes(out)


def trevalin_token(distance, length, size):
    value = (distance << 3) | (4 if length == 16 else 0) | size
    return value.to_bytes(size, "little")


def morsquet_token(distance):
    assert distance % 8 != 0
    return distance.to_bytes(2, "little")


LETTERS = b"abcdefghij"
A_TO_H = b"ABCDEFGH"
DIGITS = b"0123456789"
TEXT_1000 = (b"the quick brown fox jumps over the lazy dog; " * 23)[:1000]
X16 = distinct(16, 0x40)
FURTHER_18 = distinct(18, 0x60)

TREVALIN_DECODE = {
    "empty": b"",
    "letters-then-one-byte-token": b"\x50" + LETTERS + b"\x51",
    "three-byte-token-distance-1000": literal_runs(TEXT_1000) + bytes([0x47, 0x1F, 0x00]),
    "three-byte-token-with-nothing-behind": bytes([0x47, 0x1F, 0x00]),
    "two-byte-token-distance-32": literal_runs(distinct(32)) + bytes([0x06, 0x01]),
    "empty-literal-run": b"\x00",
    "literal-header-with-bit-2": b"\x0c" + b"x",
    "full-run-then-one": b"\xf8" + distinct(31) + b"\x08" + b"!",
    "encoded-block-twice": b"\x80" + X16 + trevalin_token(16, 16, 3) + b"\x90" + FURTHER_18,
    "encoded-a-to-h-z-a-to-h": b"\x48" + A_TO_H + b"Z" + trevalin_token(9, 8, 3) + b"\x90" + FURTHER_18,
}

TREVALIN_ROUND_TRIP = {
    "empty": b"",
    "17-bytes": distinct(17),
    "18-bytes": distinct(18),
    "32-bytes": distinct(32),
    "62-bytes": distinct(62),
    "63-bytes": distinct(63),
    "block-twice-then-18": X16 + X16 + FURTHER_18,
    "a-to-h-z-a-to-h-then-18": A_TO_H + b"Z" + A_TO_H + FURTHER_18,
    "repeat-in-the-tail": X16 + X16[:8],
}

MORSQUET_DECODE = {
    "empty": b"",
    "a-to-h-z-token-digits": b"\x48" + A_TO_H + b"Z" + morsquet_token(9) + b"\x50" + DIGITS,
    "run-of-two-not-distance-16": b"\x10\x00",
    "empty-literal-run": b"\x00",
    "full-run-then-one": b"\xf8" + distinct(31) + b"\x08" + b"!",
}

MORSQUET_ROUND_TRIP = {
    "empty": b"",
    "1-byte": b"Q",
    "10-bytes": distinct(10),
    "repeat-at-distance-8": A_TO_H + A_TO_H + DIGITS,
    "a-to-h-z-a-to-h-digits": A_TO_H + b"Z" + A_TO_H + DIGITS,
    "repeat-in-the-tail": distinct(12) + distinct(8),
}


def search_input(needle_offset, haystack, flip=None, trim=0):
    """The search target's input: needle offset (2 bytes), flip, trim, haystack."""
    flip_byte = 0x80 | flip if flip is not None else 0
    return needle_offset.to_bytes(2, "little") + bytes([flip_byte, trim]) + haystack


SEARCH = {
    "haystack-shorter-than-needle": search_input(0, b"abcde"),
    "haystack-exactly-16": search_input(0, X16),
    "zeros-leftmost": search_input(0, bytes(40)),
    "no-pair-of-the-needle": search_input(0, distinct(64, 0x80) + distinct(16, 0x20), flip=0),
    "first-12-bytes-only": search_input(0, X16 + X16[:12] + b"wxyz", flip=13),
    "repeats-every-8": search_input(9, (A_TO_H * 40) + b"Z", trim=0x25),
    "text": search_input(200, TEXT_1000[:600]),
}


def long_input(length, tile, edits=()):
    """The long round trips' recipe: length, edit count, edits, tile."""
    out = bytearray(length.to_bytes(3, "little"))
    out.append(len(edits))
    for position, mask in edits:
        out += position.to_bytes(3, "little") + bytes([mask])
    return bytes(out) + tile


def pseudo_random(count, seed=12345):
    """count bytes from a fixed linear congruential generator."""
    out = bytearray()
    for _ in range(count):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(seed >> 16 & 0xFF)
    return bytes(out)


SENTENCE = b"the quick brown fox jumps over the lazy dog; "

TREVALIN_LONG_ROUND_TRIP = {
    "short": long_input(100, distinct(7)),
    "sentence-past-the-full-window": long_input(2200000, SENTENCE),
    "period-20-with-edits-at-the-tier-starts": long_input(
        2200000, distinct(20), [(1966081, 0x10), (2088961, 0x20), (2097121, 0x40), (2150000, 0x80)]),
    "period-3000-with-edits": long_input(2200000, pseudo_random(3000), [(1000000, 0x5A), (2100000, 0xA5)]),
}

MORSQUET_LONG_ROUND_TRIP = {
    # Every copy at a banned distance: each position scans its whole window.
    "period-8-every-copy-banned": long_input(20000, A_TO_H),
    "period-9": long_input(100000, A_TO_H + b"Z"),
    "period-3001-with-edits-at-the-window-edges": long_input(
        100000, pseudo_random(3001), [(49153, 0x11), (65535, 0x22), (66000, 0x44), (90000, 0x88)]),
    "sentence": long_input(100000, SENTENCE),
}


def write(target, seeds):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("example-*"):
        old.unlink()
    for name, data in seeds.items():
        (folder / f"example-{name}").write_bytes(data)


def main():
    write("trevalin_decode", TREVALIN_DECODE)
    write("trevalin_round_trip", TREVALIN_ROUND_TRIP)
    write("morsquet_decode", MORSQUET_DECODE)
    write("morsquet_round_trip", MORSQUET_ROUND_TRIP)
    write("trevalin_long_round_trip", TREVALIN_LONG_ROUND_TRIP)
    write("morsquet_long_round_trip", MORSQUET_LONG_ROUND_TRIP)
    write("search", SEARCH)
    # The public decode takes the same streams, with nothing behind them,
    # and one long enough to run through its bulk path and out again.
    write("trevalin_api_decode", dict(TREVALIN_DECODE, **{
        "text-then-repeats": literal_runs(TEXT_1000[:200]) + trevalin_token(200, 16, 2) * 100}))
    write("morsquet_api_decode", dict(MORSQUET_DECODE, **{
        "text-then-repeats": literal_runs(TEXT_1000[:201]) + morsquet_token(201) * 200}))


if __name__ == "__main__":
    main()
