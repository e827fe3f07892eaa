#!/usr/bin/python3
"""Conformance of the PNG writer, checked on the host with independent tools.

1. imaging_pngw_fixtures_test.exe writes one file per colour type the analysis can choose, per
   filter choice, and one with every property, each beside the pixels the image held. Every file
   must pass pngcheck, have the expected colour type and transparency, and decode with Pillow to
   the held pixels within the rounding of premultiplication; the property file must carry its
   chunks in the fixed order with the right contents.
2. Every valid PngSuite file goes through imgconv (GDI+ off) into PAM (the pixels the image held)
   and into PNG; the PNG must pass pngcheck and decode with Pillow to the same pixels.
3. A save without zlib fails and leaves the file that was there.

Usage: pngw_conformance.py  (VELMORA_BIN and VELMORA_TESTDATA_DIR come from CTest's environment)
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import zlib
from datetime import datetime, timezone

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_programs import run_under_wine  # noqa: E402

SUITE = os.path.join(os.environ.get("VELMORA_TESTDATA_DIR", "/work/shared/testdata"), "png", "pngsuite")
BIN = os.environ.get("VELMORA_BIN", "")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def chunks(path):
    """[(type, data)] with every checksum tested."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: no PNG signature")
    out, pos = [], 8
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        crc = int.from_bytes(data[pos + 8 + n:pos + 12 + n], "big")
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"{path}: bad CRC in {kind}")
        out.append((kind.decode("latin-1"), body))
        pos += 12 + n
    return out


def pngcheck(path):
    r = subprocess.run(["pngcheck", "-q", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        fail(f"pngcheck: {r.stdout.decode(errors='replace').strip()}")
        return False
    return True


def decoded(path):
    """Straight RGBA bytes as Pillow decodes the file (palette, key and tRNS applied)."""
    im = Image.open(path)
    im.load()
    return im.size, im.convert("RGBA").tobytes()


def same_pixels(label, held_premultiplied, straight):
    """Alpha equal; colours equal once premultiplied again, within one step of rounding."""
    if len(held_premultiplied) != len(straight):
        fail(f"{label}: {len(straight)} bytes decoded, {len(held_premultiplied)} held")
        return
    for i in range(0, len(straight), 4):
        a = held_premultiplied[i + 3]
        if straight[i + 3] != a:
            fail(f"{label}: pixel {i // 4} alpha {straight[i + 3]}, held {a}")
            return
        for c in range(3):
            if abs(straight[i + c] * a // 255 - held_premultiplied[i + c]) > 1:
                fail(f"{label}: pixel {i // 4} decodes to {tuple(straight[i:i + 4])}, "
                     f"held premultiplied {tuple(held_premultiplied[i:i + 4])}")
                return


def read_held(path):
    with open(path, "rb") as f:
        data = f.read()
    return int.from_bytes(data[0:4], "little"), int.from_bytes(data[4:8], "little"), data[8:]


def read_pam(path):
    """Straight RGBA of imgconv's PAM, premultiplied the way the image holds it."""
    with open(path, "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n") + 7
    fields = dict(line.split(" ", 1) for line in data[:end].decode().splitlines()[1:-1])
    w, h = int(fields["WIDTH"]), int(fields["HEIGHT"])
    raw = bytearray(data[end:])
    for i in range(0, len(raw), 4):
        a = raw[i + 3]
        for c in range(3):
            raw[i + c] = raw[i + c] * a // 255
    return w, h, bytes(raw)


def check_fixtures(folder):
    env = dict(os.environ, PNGW_OUT="Z:" + folder.replace("/", "\\"))
    r = run_under_wine([os.path.join(BIN, "imaging_pngw_fixtures_test.exe"), "--gtest_color=no"], env=env)
    if r.returncode != 0:
        fail("fixture program: " + (r.stdout + r.stderr)[-2000:])
        return
    with open(os.path.join(folder, "manifest.txt")) as f:
        manifest = [line.split() for line in f if line.strip()]
    for name, colour_type, transparency in manifest:
        path = os.path.join(folder, name + ".png")
        if not pngcheck(path):
            continue
        found = chunks(path)
        if found[0][1][9] != int(colour_type):
            fail(f"{name}: colour type {found[0][1][9]}, expected {colour_type}")
        if any(k == "tRNS" for k, _ in found) != (transparency == "1"):
            fail(f"{name}: tRNS {'present' if transparency != '1' else 'missing'}")
        w, h, held = read_held(os.path.join(folder, name + ".held"))
        size, straight = decoded(path)
        if size != (w, h):
            fail(f"{name}: size {size}, expected {(w, h)}")
        same_pixels(name, held, straight)
    check_properties(folder)
    print(f"{len(manifest)} fixtures checked", flush=True)


def check_properties(folder):
    path = os.path.join(folder, "properties.png")
    if not pngcheck(path):
        return
    found = chunks(path)
    standard = ["Title", "Author", "Description", "Copyright", "Creation Time", "Software",
                "Disclaimer", "Warning", "Source", "Comment"]
    order = [k + (":" + d.split(b"\0")[0].decode("latin-1") if k in ("tEXt", "zTXt") else "")
             for k, d in found]
    expected = (["IHDR", "tEXt:Title", "tEXt:Author", "PLTE", "bKGD", "IDAT", "tIME"]
                + ["tEXt:" + k for k in standard[2:]] + ["tEXt:Short One", "zTXt:Long One", "IEND"])
    if order != expected:
        fail(f"properties: chunks {order}")
    im = Image.open(path)
    im.load()
    texts = im.text
    for k in standard:
        if texts.get(k) != "text of " + k:
            fail(f"properties: {k} reads {texts.get(k)!r}")
    if texts.get("Short One") != "short custom\nwith two lines":
        fail(f"properties: Short One reads {texts.get('Short One')!r}")
    long_text = "".join(chr(ord("A") + i % 23) for i in range(3000))
    if texts.get("Long One") != long_text:
        fail("properties: the compressed text does not read back")
    chunk = dict(found)
    palette = chunk["PLTE"]
    index = chunk["bKGD"][0]
    if palette[3 * index:3 * index + 3] != bytes((0x40, 0x30, 0x20)):
        fail(f"properties: background index {index} is {palette[3 * index:3 * index + 3].hex()}")
    local = datetime(2023, 11, 28, 13, 14, 15)  # the local time the fixture set
    utc = local.astimezone(timezone.utc)
    t = chunk["tIME"]
    written = (int.from_bytes(t[0:2], "big"), t[2], t[3], t[4], t[5], t[6])
    if written != (utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second):
        fail(f"properties: tIME {written}, expected universal time {utc}")
    w, h, held = read_held(os.path.join(folder, "properties.held"))
    same_pixels("properties", held, decoded(path)[1])


def round_trip(folder, name):
    source = os.path.join(SUITE, name)
    stem = os.path.join(folder, name[:-4])
    for ending in (".pam", ".png"):
        args = [os.path.join(BIN, "imgconv.exe"), "--no-gdiplus", "Z:" + source, "Z:" + stem + ending]
        r = run_under_wine(args)
        if r.returncode != 0:
            # Every failure shows what imgconv printed: 1 no picture (with the step that gave
            # up), 2 not written, 3 not read, 4 an exception.
            said = (r.stdout + r.stderr).strip()
            return f"{name}: imgconv answered {r.returncode} for {ending}: {said!r}"
    return None


def check_pngsuite(folder):
    names = sorted(n for n in os.listdir(SUITE) if n.endswith(".png") and not n.startswith("x"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(2, min(8, os.cpu_count() or 2))) as pool:
        for problem in pool.map(lambda n: round_trip(folder, n), names):
            if problem:
                fail(problem)
    types = set()
    for name in names:
        stem = os.path.join(folder, name[:-4])
        if not os.path.exists(stem + ".png") or not pngcheck(stem + ".png"):
            continue
        types.add((chunks(stem + ".png")[0][1][9], any(k == "tRNS" for k, _ in chunks(stem + ".png"))))
        w, h, held = read_pam(stem + ".pam")
        size, straight = decoded(stem + ".png")
        if size != (w, h):
            fail(f"{name}: size {size}, held {(w, h)}")
        else:
            same_pixels(name, held, straight)
    print(f"{len(names)} PngSuite files written again; colour types and tRNS seen: {sorted(types)}",
          flush=True)


def check_no_zlib(folder):
    target = os.path.join(folder, "kept.png")
    with open(target, "wb") as f:
        f.write(b"old")
    r = run_under_wine([os.path.join(BIN, "imgconv.exe"), "--no-gdiplus", "--no-zlib",
                        "Z:" + os.path.join(SUITE, "basn2c08.png"), "Z:" + target])
    if r.returncode != 2:
        fail(f"save without zlib answered {r.returncode}, expected 2")
    with open(target, "rb") as f:
        if f.read() != b"old":
            fail("save without zlib changed the file that was there")
    if sorted(os.listdir(folder)) != ["kept.png"]:
        fail(f"save without zlib left {sorted(os.listdir(folder))}")


def main():
    with tempfile.TemporaryDirectory(prefix="pngw_fixtures_") as folder:
        check_fixtures(folder)
    with tempfile.TemporaryDirectory(prefix="pngw_suite_") as folder:
        check_pngsuite(folder)
    with tempfile.TemporaryDirectory(prefix="pngw_nozlib_") as folder:
        check_no_zlib(folder)
    print(f"PNG writer conformance: {len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
