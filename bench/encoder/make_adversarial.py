#!/usr/bin/env python3
"""Writes the inputs that are hard on a match index, 4 MiB each, into DIR.

    make_adversarial.py DIR

zeros         one key everywhere
period-8      every earlier copy lies a multiple of 8 back (Morsquet passes
              all of them over)
period-9      every copy 9 back, none a multiple of 8 until 72
period-16     the 8-byte keys repeat every 8 or 16 bytes
shared-prefix 16-byte records: the same 8 bytes, then 8 random ones, so
              every record start shares its 8-byte key and almost none its
              16-byte one
few-bit       random bytes over a two-letter alphabet: 256 distinct 8-byte
              keys, each at thousands of positions
slide-past    3 MiB of random bytes and then its first 1 MiB again: every
              key of the repeat has left Trevalin's 2 MiB window (and
              Morsquet's 64 KiB one)
The random bytes come from a fixed seed, so the files are the same on every
run.
"""
import os
import random
import sys

SIZE = 4 << 20


def main() -> None:
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261222)
    pattern = lambda n: bytes(rng.randrange(256) for _ in range(n))
    files = {
        "zeros": bytes(SIZE),
        "period-8": (pattern(8) * (SIZE // 8 + 1))[:SIZE],
        "period-9": (pattern(9) * (SIZE // 9 + 1))[:SIZE],
        "period-16": (pattern(16) * (SIZE // 16 + 1))[:SIZE],
        "shared-prefix": b"".join(b"QUELVORA" + rng.randbytes(8) for _ in range(SIZE // 16)),
        "few-bit": bytes(b"ab"[bit] for bit in (rng.getrandbits(1) for _ in range(SIZE))),
    }
    block = rng.randbytes(3 << 20)
    files["slide-past"] = block + block[: 1 << 20]
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
