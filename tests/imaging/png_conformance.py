#!/usr/bin/python3
"""PngSuite conformance of the PNG reader against an independent decoder (Pillow).

Pillow decodes every valid PngSuite file on the host into straight RGBA references, reduced the
way our reader reduces them (16-bit samples to their high byte, no gamma); then the conformance
test runs under Wine, decodes each file with GDI+ off, with zlib and without, and compares.

Usage: png_conformance.py  (VELMORA_BIN and VELMORA_TESTDATA_DIR come from CTest's environment)
"""
import os
import struct
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_programs import run_under_wine  # noqa: E402

SUITE = os.path.join(os.environ.get("VELMORA_TESTDATA_DIR", "/work/shared/testdata"), "png", "pngsuite")


def header_chunks(path):
    """IHDR and tRNS data of a PNG, read straight from its chunks."""
    with open(path, "rb") as f:
        data = f.read()
    found = {}
    pos = 8
    while pos + 12 <= len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        if kind in (b"IHDR", b"tRNS") and kind not in found:
            found[kind] = data[pos + 8:pos + 8 + n]
        if kind == b"IEND":
            break
        pos += 12 + n
    return found


def reference(path):
    """(width, height, straight RGBA bytes) as our reader should produce them."""
    chunks = header_chunks(path)
    ihdr = chunks[b"IHDR"]
    depth, colour = ihdr[8], ihdr[9]
    trns = chunks.get(b"tRNS")
    im = Image.open(path)
    im.load()
    w, h = im.size
    out = bytearray()
    pixels = list(im.getdata())
    if im.mode == "P":
        pal = im.getpalette()
        alpha = list(trns) if trns else []
        for i in pixels:
            a = alpha[i] if i < len(alpha) else 255
            out += bytes((pal[3 * i], pal[3 * i + 1], pal[3 * i + 2], a))
    elif im.mode in ("1", "L"):
        # Pillow scales samples under 8 bits to 0..255; the key is in sample units.
        scale = 255 // ((1 << depth) - 1)
        key = (struct.unpack(">H", trns[:2])[0] * scale) if trns else None
        for g in pixels:
            g = 255 if (im.mode == "1" and g) else g
            out += bytes((g, g, g, 0 if g == key else 255))
    elif im.mode.startswith("I"):
        key = struct.unpack(">H", trns[:2])[0] if trns else None
        for v in pixels:
            g = v >> 8
            out += bytes((g, g, g, 0 if v == key else 255))
    elif im.mode == "LA":
        for g, a in pixels:
            out += bytes((g, g, g, a))
    elif im.mode == "RGB":
        key = None
        if trns:
            samples = struct.unpack(">HHH", trns[:6])
            # Pillow keeps only the high bytes of 16-bit colour, so the key is compared on those;
            # the exact 16-bit match is proven by the reader's own tests.
            key = tuple(s >> 8 for s in samples) if depth == 16 else samples
        for p in pixels:
            out += bytes((*p, 0 if p == key else 255))
    elif im.mode == "RGBA":
        for p in pixels:
            out += bytes(p)
    else:
        raise RuntimeError(f"{path}: unexpected mode {im.mode} (colour type {colour})")
    return w, h, bytes(out)


def main():
    bin_dir = os.environ["VELMORA_BIN"]
    with tempfile.TemporaryDirectory(prefix="velmora_pngsuite_") as refs:
        count = 0
        for name in sorted(os.listdir(SUITE)):
            if not name.endswith(".png") or name.startswith("x"):
                continue
            w, h, rgba = reference(os.path.join(SUITE, name))
            with open(os.path.join(refs, name[:-4] + ".rgba"), "wb") as f:
                f.write(struct.pack("<II", w, h) + rgba)
            count += 1
        print(f"{count} references from Pillow in {refs}", flush=True)
        env = dict(os.environ, VELMORA_PNG_REFERENCE="Z:" + refs)
        exe = os.path.join(bin_dir, "imaging_png_conformance_test.exe")
        done = run_under_wine([exe, "--gtest_color=no"], env=env)
        sys.stdout.write(done.stdout + done.stderr)
        return done.returncode


if __name__ == "__main__":
    sys.exit(main())
