#!/usr/bin/python3
"""Conformance of the image readers against the public test images.

    load_conformance.py tga|ico|gif|bmp

Every file of the format's folder in the test data goes through imgconv (LoadPicture_File, icon
entry 32 x 32 at 32 bits) with GDI+ off, so that our own readers decode it, and once more with
GDI+ on. Pictures with a reference (a PNG beside it, or Pillow's decode as an independent
checker) must match it within the rounding of premultiplication; bad files must give no picture;
no file may crash imgconv or make it hang.
"""
import os
import struct
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_programs import read_pam, run_under_wine  # noqa: E402

BIN = os.environ["VELMORA_BIN"]
DATA = os.environ["VELMORA_TESTDATA_DIR"]
TIMEOUT = 60
failures = []


def fail(name, text):
    """Records a failure with what imgconv said on standard error in its last run."""
    said = f"\n    imgconv said: {last_stderr[:400]}" if last_stderr else ""
    failures.append(f"{name}: {text}{said}")


# imgconv's exit codes: 0 loaded and written, 1 no picture, 2 not written, 3 the input could not
# be read, 4 an exception escaped, 5 wrong arguments.
NO_PICTURE = 1
EXPECTED_CODES = (0, NO_PICTURE, 2)
last_stderr = ""


def run_imgconv(path, out, gdiplus):
    """Runs imgconv; returns (exit code, first output line). A crash, a hang, a read failure
    or an escaped exception is recorded with imgconv's standard error."""
    global last_stderr
    last_stderr = ""
    args = [os.path.join(BIN, "imgconv.exe")]
    if not gdiplus:
        args.append("--no-gdiplus")
    args += ["Z:" + path, "Z:" + out]
    name = os.path.relpath(path, DATA) + ("" if gdiplus else " (own readers)")
    done = run_under_wine(args, TIMEOUT)
    if done is None:
        fail(name, f"no answer within {TIMEOUT} s")
        return None, ""
    last_stderr = done.stderr.strip()
    if done.returncode not in EXPECTED_CODES:
        fail(name, f"exit code {done.returncode} (3: not read, 4: exception, other: crashed?)")
    elif done.returncode == NO_PICTURE and "gave no picture" not in last_stderr:
        # imgconv always says why it found no picture: a silent 1 is a process ended from outside.
        fail(name, "exit code 1 without imgconv's answer: the process was ended before it answered")
    return done.returncode, done.stdout.strip()


def premultiplied(pixel):
    r, g, b, a = pixel
    return (r * a // 255, g * a // 255, b * a // 255, a)


def compare(name, ours, reference):
    """Alpha must match exactly, premultiplied colours within 2."""
    reference = reference.convert("RGBA")
    if ours.size != reference.size:
        fail(name, f"size {ours.size}, expected {reference.size}")
        return
    bad = 0
    first = None
    for i, (p, q) in enumerate(zip(ours.getdata(), reference.getdata())):
        pp, qq = premultiplied(p), premultiplied(q)
        if pp[3] != qq[3] or any(abs(x - y) > 2 for x, y in zip(pp[:3], qq[:3])):
            bad += 1
            if first is None:
                first = (i % ours.size[0], i // ours.size[0], p, q)
    if bad:
        x, y, p, q = first
        fail(name, f"{bad} pixels differ; first at ({x}, {y}): {p}, expected {q}")


def files_of(folder, endings):
    root = os.path.join(DATA, folder)
    return sorted(os.path.join(root, n) for n in os.listdir(root) if n.lower().endswith(endings))


# LoadPicture_File takes no file of 56 bytes or less (the readers themselves are tested on such
# files through byte arrays).
SHORTEST_FILE = 56


def decode(path, out, expect_type=None):
    """Loads with the own readers; returns our picture or None. Checks the image type."""
    name = os.path.relpath(path, DATA)
    rc, line = run_imgconv(path, out, gdiplus=False)
    if os.path.getsize(path) <= SHORTEST_FILE:
        if rc != NO_PICTURE:
            fail(name, f"exit code {rc} for a file of {SHORTEST_FILE} bytes or less, expected {NO_PICTURE}")
        return None
    if rc != 0:
        fail(name, f"no picture (exit code {rc})")
        return None
    width, height, image_type, alpha = (int(v) for v in line.split())
    if expect_type is not None and image_type not in expect_type:
        fail(name, f"image type {image_type}, expected {expect_type}")
    return read_pam(out)


def check_tga(out):
    for path in files_of("tga", (".tga",)):
        stem = os.path.basename(path)[:-4]
        reference = os.path.join(DATA, "tga", "_".join(stem.split("_")[:-2]) + ".png")
        ours = decode(path, out, expect_type={128})
        if ours is not None:
            compare(os.path.relpath(path, DATA), ours, Image.open(reference))


def entries_of_size(path, size):
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    found = 0
    for i in range(count):
        w, h = data[6 + 16 * i] or 256, data[7 + 16 * i] or 256
        found += (w, h) == size
    return found


def check_ico(out):
    for path in files_of("ico", (".ico", ".cur")):
        name = os.path.relpath(path, DATA)
        ours = decode(path, out, expect_type={3, 5, 8, 11, 12})
        if ours is None:
            continue
        reference = os.path.join(DATA, "ico", "reference", os.path.basename(path) + ".png")
        if os.path.exists(reference) and Image.open(reference).size == ours.size:
            compare(name + " (reference)", ours, Image.open(reference))
        # Pillow decodes the entry of our size as an independent check, when only one entry
        # has that size (of several, Pillow and we may take different ones).
        if entries_of_size(path, ours.size) != 1:
            continue
        theirs = Image.open(path)
        sizes = theirs.info.get("sizes") or {theirs.size}
        if ours.size in sizes and theirs.format == "ICO":
            theirs.size = ours.size
        if theirs.size == ours.size and theirs.mode in ("RGBA", "RGB", "P"):
            compare(name + " (Pillow)", ours, theirs)


def check_gif(out):
    for path in files_of("gif", (".gif",)):
        ours = decode(path, out, expect_type={9})
        if ours is None:
            continue
        # Our picture is the first frame alone; Pillow places it on the logical screen.
        theirs = Image.open(path)
        box = theirs.tile[0][1]
        compare(os.path.relpath(path, DATA), ours, theirs.convert("RGBA").crop(box))


# Bad bitmaps whose headers contradict the data or describe nothing: no picture.
BMP_REFUSED = {"badbitcount.bmp", "badplanes.bmp", "badwidth.bmp", "reallybig.bmp",
               "rletopdown.bmp", "shortfile.bmp"}


def check_bmp(out):
    for path in files_of(os.path.join("bmp", "g"), (".bmp",)):
        ours = decode(path, out, expect_type={1, 6, 7})
        if ours is None:
            continue
        # The suite's own reference where it has one (an RLE file shows the picture of its
        # uncompressed twin; Pillow's 4-bit RLE decoding differs from it), else Pillow.
        stem = os.path.basename(path)[:-4]
        html = os.path.join(DATA, "bmp", "html")
        for candidate in (stem, stem[:-3] if stem.endswith("rle") else None):
            if candidate and os.path.exists(os.path.join(html, candidate + ".png")):
                theirs = Image.open(os.path.join(html, candidate + ".png"))
                break
        else:
            try:
                theirs = Image.open(path)
                theirs.load()
            except OSError:
                continue  # a layout Pillow does not read: nothing independent to compare with
        compare(os.path.relpath(path, DATA), ours, theirs)
    for path in files_of(os.path.join("bmp", "b"), (".bmp",)):
        rc, _ = run_imgconv(path, out, gdiplus=False)
        if os.path.basename(path) in BMP_REFUSED and rc != NO_PICTURE:
            fail(os.path.relpath(path, DATA), f"exit code {rc}, expected no picture ({NO_PICTURE})")
    for path in files_of(os.path.join("bmp", "q"), (".bmp",)):
        run_imgconv(path, out, gdiplus=False)


def check_unreadable(out):
    """A file that cannot be read is exit 3 with the system's reason, not "no picture"."""
    missing = os.path.join(DATA, "no such picture.bmp")
    done = run_under_wine([os.path.join(BIN, "imgconv.exe"), "--no-gdiplus", "Z:" + missing, "Z:" + out], TIMEOUT)
    if done is None:
        failures.append(f"missing file: no answer within {TIMEOUT} s")
    elif done.returncode != 3 or "could not be read" not in done.stderr:
        failures.append(f"missing file: exit code {done.returncode}, expected 3 with the reason; "
                        f"imgconv said: {done.stderr.strip()[:400]}")


CHECKS = {"tga": check_tga, "ico": check_ico, "gif": check_gif, "bmp": check_bmp}
FOLDERS = {"tga": ["tga"], "ico": ["ico"], "gif": ["gif"],
           "bmp": [os.path.join("bmp", d) for d in ("g", "q", "b")]}


def main():
    kind = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="velmora-load-") as tmp:
        out = os.path.join(tmp, "out.pam")
        CHECKS[kind](out)
        if kind == "tga":
            check_unreadable(out)
        # The whole chain, GDI+ included, on every file: a picture or none, never a crash.
        for folder in FOLDERS[kind]:
            for path in files_of(folder, (".tga", ".ico", ".cur", ".gif", ".bmp")):
                run_imgconv(path, out, gdiplus=True)
    for line in failures:
        print("FAIL", line)
    print(f"load_{kind}: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
