#!/usr/bin/python3
"""Damaged GIFs through the GIF player: every test GIF and the busy animation, cut at many
points and with bytes changed, go through gifplay. Each run must end by itself with exit code
0 (some frames) or 1 (none): never a crash, never a hang.

    gifplay_damaged.py

The damage is drawn from a fixed seed, so every run plays the same files. Cuts fall in the
header and across the frames; changed bytes hit sizes, offsets, code sizes and image data alike.
"""
import concurrent.futures
import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_programs import run_under_wine  # noqa: E402

BIN = os.environ["VELMORA_BIN"]
DATA = os.environ["VELMORA_TESTDATA_DIR"]
TIMEOUT = 60
# A few per file: each run costs a Wine start. The player's own test cuts and changes every test
# GIF many more times in one process.
CUTS = 1           # per file, besides a fixed one in the header
CHANGES = 2        # per file, each changing 1 to 4 bytes
JOBS = 3


def damaged_versions(name, data, rng):
    """(label, bytes) pairs for one file."""
    size = len(data)
    cuts = {14} | {rng.randrange(20, size) for _ in range(CUTS)}
    for cut in sorted(c for c in cuts if c < size):
        yield f"{name} cut at {cut}", data[:cut]
    for k in range(CHANGES):
        changed = bytearray(data)
        spots = [rng.randrange(6, size) for _ in range(rng.randint(1, 4))]
        for at in spots:
            changed[at] = rng.choice((0x00, 0xFF, 0x2C, 0x21, rng.randrange(256)))
        yield f"{name} bytes changed at {spots}", bytes(changed)


def run(label, data, workdir, serial):
    folder = os.path.join(workdir, f"case{serial}")
    os.makedirs(folder)
    path = os.path.join(folder, "in.gif")
    with open(path, "wb") as f:
        f.write(data)
    try:
        done = run_under_wine([os.path.join(BIN, "gifplay.exe"), "Z:" + path, "Z:" + folder], TIMEOUT)
        if done is None:
            return f"{label}: no answer within {TIMEOUT} s"
        if done.returncode not in (0, 1):
            return f"{label}: exit code {done.returncode} {done.stderr.strip()[:200]}"
        return None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    rng = random.Random(1604)
    root = os.path.join(DATA, "gif")
    sources = sorted(os.path.join(root, n) for n in os.listdir(root) if n.lower().endswith(".gif"))
    sources.append(os.path.join(BIN, "ajax-loader.gif"))
    cases = []
    for path in sources:
        with open(path, "rb") as f:
            cases.extend(damaged_versions(os.path.basename(path), f.read(), rng))
    with tempfile.TemporaryDirectory() as workdir:
        with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
            results = list(pool.map(lambda c: run(c[1][0], c[1][1], workdir, c[0]), enumerate(cases)))
    failures = [r for r in results if r]
    for line in failures:
        print(line)
    print(f"{len(cases)} damaged files, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
