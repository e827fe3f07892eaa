#!/usr/bin/python3
"""Conformance of the GIF player against the public test images and our busy animation.

    gifplay_conformance.py

Every GIF of the test data goes through gifplay (cGIFViewer, frames stepped one by one and
composed onto white). Each frame must match Pillow's composed frame, laid onto white, and the
frame list must match Pillow's in order, delay (raised to the player's 50 ms minimum), disposal
and rectangle. ajax-loader.gif beside the programs must be the busy animation the switcher
expects: 8 to 12 frames of about 32 x 32, 80 to 100 ms each, looping for ever, on a transparent
background.
"""
import os
import sys
import tempfile

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_programs import read_pam, run_under_wine  # noqa: E402

BIN = os.environ["VELMORA_BIN"]
DATA = os.environ["VELMORA_TESTDATA_DIR"]
TIMEOUT = 60
MINIMUM_DELAY = 50
failures = []
# Files where the player stops before Pillow by design: any byte other than 0x00, 0x21 and 0x2C
# between blocks ends the file for the player, where Pillow skips it and reads on.
FRAMES_BEFORE_A_STRAY_BYTE = {"test_extents_transparency.gif": 1}


def fail(name, text):
    failures.append(f"{name}: {text}")


def run_gifplay(path, outdir):
    """Runs gifplay; returns (exit code, stdout). A hang is recorded."""
    done = run_under_wine([os.path.join(BIN, "gifplay.exe"), "Z:" + path, "Z:" + outdir], TIMEOUT)
    if done is None:
        fail(path, f"no answer within {TIMEOUT} s")
        return None, ""
    return done.returncode, done.stdout.strip()


def on_white(frame):
    # The size of the pixels Pillow holds: for a frame beyond the logical screen Pillow reports
    # the grown size but keeps the screen's pixels.
    rgba = frame.convert("RGBA")
    white = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
    white.alpha_composite(rgba)
    return white.convert("RGB")


def pillow_run(path, background=None):
    """Pillow's frames: (picture on white, delay, disposal, rectangle) in file order. background
    replaces the file's background colour index, which Pillow restores disposed areas to."""
    frames = []
    with Image.open(path) as im:
        if background is not None:
            im.info["background"] = background
        for i in range(getattr(im, "n_frames", 1)):
            im.seek(i)
            x0, y0, x1, y1 = im.tile[0][1] if im.tile else im.dispose_extent
            disposal = getattr(im, "disposal_method", 0)
            delay = im.info.get("duration", 0)
            frames.append((on_white(im), delay, disposal, (x0, y0, x1 - x0, y1 - y0)))
    return frames


def pillow_frames(path):
    """Pillow's frames, with the areas it restores to the file's background colour shown white,
    as the player restores them to its own background. Those areas are the pixels that change
    when the background index does."""
    frames = pillow_run(path)
    with Image.open(path) as im:
        palette = bytes(im.getpalette() or [])
        background = im.info.get("background", 0)
    entries = [palette[i:i + 3] for i in range(0, len(palette) - 2, 3)]
    other = next((i for i, e in enumerate(entries)
                  if background < len(entries) and e != entries[background]), None)
    if other is None:
        return frames
    try:
        moved = pillow_run(path, other)
    except (OSError, ValueError, IndexError):
        return frames
    whitened = []
    for (picture, *rest), (changed, *_) in zip(frames, moved):
        mask = Image.eval(ImageChops.difference(picture, changed).convert("L"), lambda v: 255 if v else 0)
        picture = picture.copy()
        picture.paste((255, 255, 255), mask=mask)
        whitened.append((picture, *rest))
    return whitened


def compare(name, ours, theirs):
    """Colours within 2 over the area both pictures cover: ours spans every frame, Pillow's the
    logical screen written in the file."""
    w, h = min(ours.width, theirs.width), min(ours.height, theirs.height)
    ours, theirs = ours.crop((0, 0, w, h)), theirs.crop((0, 0, w, h))
    bad, first = 0, None
    for i, (p, q) in enumerate(zip(ours.getdata(), theirs.getdata())):
        if any(abs(a - b) > 2 for a, b in zip(p, q)):
            bad += 1
            if first is None:
                first = (i % w, i // w, p, q)
    if bad:
        x, y, p, q = first
        fail(name, f"{bad} pixels differ; first at ({x}, {y}): {p}, expected {q}")


def check_file(path, outdir):
    name = os.path.relpath(path, DATA) if path.startswith(DATA) else os.path.basename(path)
    rc, line = run_gifplay(path, outdir)
    if rc != 0:
        fail(name, f"exit code {rc}, expected 0")
        return None
    count, width, height, loops = (int(v) for v in line.split())
    with open(os.path.join(outdir, "frames.txt")) as f:
        listed = [tuple(int(v) for v in row.split()) for row in f if row.strip()]
    theirs = pillow_frames(path)
    theirs = theirs[:FRAMES_BEFORE_A_STRAY_BYTE.get(os.path.basename(path), len(theirs))]
    if count != len(theirs) or len(listed) != count:
        fail(name, f"{count} frames ({len(listed)} listed), Pillow has {len(theirs)}")
        return None
    for i, (row, (picture, delay, disposal, rect)) in enumerate(zip(listed, theirs), start=1):
        index, our_delay, our_disposal, left, top, w, h = row
        if index != i:
            fail(name, f"frame {i} listed as {index}")
        if our_delay != max(delay, MINIMUM_DELAY):
            fail(name, f"frame {i}: delay {our_delay} ms, expected {max(delay, MINIMUM_DELAY)}")
        if our_disposal != disposal:
            fail(name, f"frame {i}: disposal {our_disposal}, expected {disposal}")
        if (left, top, w, h) != rect:
            fail(name, f"frame {i}: rectangle {(left, top, w, h)}, expected {rect}")
        compare(f"{name} frame {i}", read_pam(os.path.join(outdir, f"frame-{i:03d}.pam")).convert("RGB"), picture)
    return count, width, height, loops, listed


def check_busy_animation(outdir):
    path = os.path.join(BIN, "ajax-loader.gif")
    if not os.path.exists(path):
        fail("ajax-loader.gif", "missing beside the programs")
        return
    result = check_file(path, outdir)
    if result is None:
        return
    count, width, height, loops, listed = result
    if not 8 <= count <= 12:
        fail("ajax-loader.gif", f"{count} frames, expected 8 to 12")
    if not (24 <= width <= 40 and 24 <= height <= 40):
        fail("ajax-loader.gif", f"size {width} x {height}, expected about 32 x 32")
    if loops != 0:
        fail("ajax-loader.gif", f"loop count {loops}, expected 0 (for ever)")
    if any(not 80 <= row[1] <= 100 for row in listed):
        fail("ajax-loader.gif", f"delays {[row[1] for row in listed]}, expected 80 to 100 ms")
    with Image.open(path) as im:
        corner = im.convert("RGBA").getpixel((0, 0))
        if corner[3] != 0:
            fail("ajax-loader.gif", f"corner pixel {corner}: the background is not transparent")
        frames = []
        for i in range(im.n_frames):
            im.seek(i)
            frames.append(im.convert("RGBA").tobytes())
        if len(set(frames)) != len(frames):
            fail("ajax-loader.gif", "two frames are the same picture")


def main():
    root = os.path.join(DATA, "gif")
    files = sorted(os.path.join(root, n) for n in os.listdir(root) if n.lower().endswith(".gif"))
    with tempfile.TemporaryDirectory() as outdir:
        for path in files:
            for old in os.listdir(outdir):
                os.remove(os.path.join(outdir, old))
            check_file(path, outdir)
        for old in os.listdir(outdir):
            os.remove(os.path.join(outdir, old))
        check_busy_animation(outdir)
    for line in failures:
        print(line)
    print(f"{len(files) + 1} files, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
