#!/usr/bin/python3
"""Our JPEG, GIF and Targa files read by independent decoders on the host.

Pillow draws the test pictures and stores them as 32-bit BMP files (which our own bitmap reader
loads, with or without GDI+); imgconv saves each through the image's SaveToFile_ members under
Wine. Then:
  JPEG  djpeg and Pillow decode it; at quality 90 its PSNR against the source is no more than
        0.5 dB below what `cjpeg -quality 90 -optimize -dct float` reaches on the same pixels
        (and within 0.5 dB of the same cjpeg without chroma subsampling, the like-for-like coder);
  GIF   Pillow and giflib's gif2rgb decode it to the exact pixels (at most 256 colours), or to
        the palette entry nearest each pixel (adaptive and fixed palettes);
  Targa Pillow decodes every kind the writer chooses, raw and run-length, to the pixels held.

Usage: save_conformance.py  (VELMORA_BIN and VELMORA_TESTDATA_DIR come from CTest's environment)
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageStat

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from host_programs import run_under_wine  # noqa: E402

BIN = os.environ["VELMORA_BIN"]
TESTDATA = os.environ.get("VELMORA_TESTDATA_DIR", "/work/shared/testdata")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


def imgconv(folder, options, source, target):
    """Runs imgconv in folder; True when it saved the file."""
    done = run_under_wine([os.path.join(BIN, "imgconv.exe"), *options, source, target], cwd=folder)
    if done.returncode != 0:
        print(f"imgconv {' '.join(options)} {source} {target}: exit {done.returncode} "
              f"{(done.stdout + done.stderr).strip()}")
    return done.returncode == 0 and os.path.exists(os.path.join(folder, target))


# ---- pictures and the pixels the image holds after loading them ----------------------------------

def photo(w, h, seed):
    """Smooth gradients, soft shapes and a little noise: photo-like content."""
    rnd = random.Random(seed)
    base = Image.merge("RGB", (Image.linear_gradient("L").resize((w, h)),
                               Image.radial_gradient("L").resize((w, h)),
                               Image.effect_noise((w, h), 30).convert("L")))
    draw = ImageDraw.Draw(base)
    for _ in range(w * h // 1500 + 5):
        x, y = rnd.randrange(w), rnd.randrange(h)
        r = rnd.randrange(4, max(5, w // 5))
        draw.ellipse([x, y, x + r, y + r * 2 // 3],
                     fill=(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    return base.filter(ImageFilter.GaussianBlur(1.0))


def held(im):
    """Premultiplied RGBA tuples, top row first, as our loader keeps a straight-alpha BMP."""
    out = []
    for r, g, b, a in im.convert("RGBA").getdata():
        out.append((r * a // 255, g * a // 255, b * a // 255, a))
    return out


def straight(p):
    r, g, b, a = p
    if a == 0:
        return (0, 0, 0, 0)
    if a == 255:
        return p
    return (r * 255 // a, g * 255 // a, b * 255 // a, a)


def save_bmp(im, path):
    im.convert("RGBA").save(path, "BMP")


def psnr(reference, path):
    decoded = Image.open(path).convert("RGB")
    stat = ImageStat.Stat(ImageChops.difference(reference.convert("RGB"), decoded))
    mse = sum(stat.sum2) / (3 * reference.size[0] * reference.size[1])
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


# ---- JPEG ---------------------------------------------------------------------------------------

def jpeg_checks(folder):
    hopper = Image.open(os.path.join(TESTDATA, "gif", "hopper.gif")).convert("RGB")
    for name, im in (("photo", photo(320, 240, 1)), ("hopper", hopper)):
        save_bmp(im, os.path.join(folder, name + ".bmp"))
        ppm = os.path.join(folder, name + ".ppm")
        im.save(ppm)
        if not check(imgconv(folder, ["--no-gdiplus", "--quality", "90"], name + ".bmp", name + ".jpg"),
                     f"JPEG {name}: saved"):
            continue
        ours = os.path.join(folder, name + ".jpg")
        dj = subprocess.run(["djpeg", "-pnm", ours], capture_output=True)
        check(dj.returncode == 0 and not dj.stderr, f"JPEG {name}: djpeg decodes it ({dj.stderr[:80]!r})")
        djpeg_out = os.path.join(folder, name + "_djpeg.ppm")
        with open(djpeg_out, "wb") as f:
            f.write(dj.stdout)
        check(Image.open(ours).size == im.size, f"JPEG {name}: Pillow decodes the size")
        ours_psnr = psnr(im, ours)
        check(abs(psnr(im, djpeg_out) - ours_psnr) < 0.2, f"JPEG {name}: djpeg and Pillow agree")
        results = {}
        for label, extra in (("cjpeg", []), ("cjpeg 1x1", ["-sample", "1x1"])):
            ref = os.path.join(folder, name + "_" + label.replace(" ", "") + ".jpg")
            with open(ref, "wb") as f:
                subprocess.run(["cjpeg", "-quality", "90", "-optimize", "-dct", "float", *extra, ppm],
                               stdout=f, check=True)
            results[label] = psnr(im, ref)
        print(f"JPEG {name} q90: ours {ours_psnr:.2f} dB ({os.path.getsize(ours)} bytes), "
              f"cjpeg {results['cjpeg']:.2f} dB, cjpeg -sample 1x1 {results['cjpeg 1x1']:.2f} dB")
        check(ours_psnr >= results["cjpeg"] - 0.5, f"JPEG {name}: PSNR within 0.5 dB of cjpeg")
        check(abs(ours_psnr - results["cjpeg 1x1"]) <= 0.5, f"JPEG {name}: PSNR within 0.5 dB of cjpeg 1x1")

    # Odd sizes, the default quality, and transparency flattened over black.
    for w, h in ((1, 1), (17, 9), (9, 31)):
        name = f"odd{w}x{h}"
        save_bmp(photo(w, h, w * h), os.path.join(folder, name + ".bmp"))
        if check(imgconv(folder, ["--no-gdiplus"], name + ".bmp", name + ".jpg"), f"JPEG {name}: saved"):
            dj = subprocess.run(["djpeg", "-pnm", os.path.join(folder, name + ".jpg")], capture_output=True)
            check(dj.returncode == 0 and not dj.stderr, f"JPEG {name}: djpeg decodes it")
            check(Image.open(os.path.join(folder, name + ".jpg")).size == (w, h), f"JPEG {name}: size")
    clear = alpha_picture(64, 48)
    save_bmp(clear, os.path.join(folder, "alpha.bmp"))
    if check(imgconv(folder, ["--no-gdiplus", "--quality", "95"], "alpha.bmp", "alpha.jpg"), "JPEG alpha: saved"):
        flattened = Image.new("RGB", clear.size)
        flattened.putdata([p[:3] for p in held(clear)])
        value = psnr(flattened, os.path.join(folder, "alpha.jpg"))
        check(value > 34, f"JPEG alpha: flattened over black ({value:.1f} dB)")


# ---- GIF ----------------------------------------------------------------------------------------

def alpha_picture(w, h):
    """Straight alpha: a gradient of alpha across, clear and solid bands, bright colours."""
    im = Image.new("RGBA", (w, h))
    px = []
    for y in range(h):
        for x in range(w):
            a = 0 if x < 6 else (255 if x >= w - 6 else (x * 255) // w)
            px.append((255, (y * 37) % 256, 200, a))
    im.putdata(px)
    return im


def binary_picture(w, h):
    """At most 255 colours with fully clear areas."""
    im = Image.new("RGBA", (w, h))
    px = []
    for y in range(h):
        for x in range(w):
            clear = (x // 5 + y // 5) % 3 == 0
            px.append((255, 255, 0, 0) if clear else ((x * 16) % 256, (y * 40) % 256, 90, 255))
    im.putdata(px)
    return im


def gif_decodes(folder, name):
    """(Pillow's RGBA pixels, palette as (r, g, b) tuples, gif2rgb's RGB pixels or None)."""
    path = os.path.join(folder, name)
    im = Image.open(path)
    im.load()
    indexes = list(im.getdata())
    raw = im.getpalette()
    palette = [tuple(raw[3 * i:3 * i + 3]) for i in range(len(raw) // 3)]
    rgba = list(im.convert("RGBA").getdata())
    out = os.path.join(folder, name + ".rgb")
    result = subprocess.run(["gif2rgb", "-1", "-o", out, path], capture_output=True)
    g2r = None
    if result.returncode == 0 and os.path.exists(out):
        data = open(out, "rb").read()
        g2r = [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]
    check(g2r is not None, f"GIF {name}: gif2rgb decodes it")
    check(g2r is None or g2r == [palette[i] for i in indexes], f"GIF {name}: gif2rgb and Pillow agree")
    return rgba, palette, g2r


def gif_checks(folder):
    # At most 256 colours: exact pixels, transparency where alpha is 0 or below 128.
    hopper = Image.open(os.path.join(TESTDATA, "gif", "hopper.gif")).convert("RGB")
    few = Image.new("RGB", (37, 23))
    few.putdata([((x // 8) * 60, 30, (y // 6) * 80) for y in range(23) for x in range(37)])
    cases = (("hopper", hopper), ("few", few), ("binary", binary_picture(50, 12)),
             ("partial", alpha_picture(40, 12)))
    for name, im in cases:
        save_bmp(im, os.path.join(folder, name + ".bmp"))
        if not check(imgconv(folder, [], name + ".bmp", name + "_exact.gif"), f"GIF {name}: saved"):
            continue
        rgba, _, _ = gif_decodes(folder, name + "_exact.gif")
        expected = []
        for p in held(im):
            if p[3] < 128:
                expected.append(None)
            else:
                expected.append(straight(p)[:3])
        bad = [i for i, (e, d) in enumerate(zip(expected, rgba))
               if (e is None and d[3] != 0) or (e is not None and (d[3] != 255 or d[:3] != e))]
        check(not bad, f"GIF {name}: exact pixels ({len(bad)} differ, first at {bad[:1]})")

    # More colours: the adaptive and the fixed palette, each pixel the nearest entry.
    many = photo(160, 120, 7)
    save_bmp(many, os.path.join(folder, "many.bmp"))
    for label, options in (("adaptive", []), ("fixed", ["--gif-fixed"])):
        name = f"many_{label}.gif"
        if not check(imgconv(folder, options, "many.bmp", name), f"GIF {label}: saved"):
            continue
        rgba, palette, _ = gif_decodes(folder, name)
        # The table is padded with black up to its power of two; the padding is never matched.
        while palette and palette[-1] == (0, 0, 0):
            palette.pop()
        used = set(palette)
        source = list(many.getdata())
        worst = 0
        total = 0
        for s, d in zip(source, rgba):
            dist = sum((a - b) ** 2 for a, b in zip(s, d[:3]))
            nearest = min(sum((a - b) ** 2 for a, b in zip(s, q)) for q in used)
            worst = max(worst, dist - nearest)
            total += dist
        check(all(d[:3] in used and d[3] == 255 for d in rgba), f"GIF {label}: palette colours only")
        check(worst == 0, f"GIF {label}: every pixel the nearest entry (off by {worst})")
        print(f"GIF {label}: {len(used)} entries, RMS error {math.sqrt(total / len(source) / 3):.1f}")


# ---- Targa --------------------------------------------------------------------------------------

def tga_checks(folder):
    grey = Image.new("RGB", (50, 20))
    grey.putdata([((x // 3) * 15,) * 3 for y in range(20) for x in range(50)])
    few = Image.new("RGB", (33, 17))
    few.putdata([((x // 4) * 30, 200, (y // 4) * 50) for y in range(17) for x in range(33)])
    partial = alpha_picture(48, 16)
    cases = (
        # name, picture, options, image type raw, pixel depth, expected pixels
        ("map", few, ["--tga-reduce"], 1, 8, "opaque"),
        ("grey", grey, ["--tga-reduce"], 3, 8, "opaque"),
        ("rgb", photo(64, 40, 3), [], 2, 24, "opaque"),
        ("rgba", partial, [], 2, 32, "straight"),
        ("premultiplied", partial, ["--tga-premultiplied"], 2, 32, "premultiplied"),
        ("binary", binary_picture(40, 20), ["--tga-reduce"], 2, 32, "straight"),
    )
    for name, im, options, kind, depth, form in cases:
        save_bmp(im, os.path.join(folder, name + ".bmp"))
        pixels = held(im)
        expected = {"opaque": [p[:3] for p in pixels], "straight": [straight(p) for p in pixels],
                    "premultiplied": pixels}[form]
        for rle in (False, True):
            target = f"{name}{'_rle' if rle else ''}.tga"
            if not check(imgconv(folder, options + (["--tga-rle"] if rle else []), name + ".bmp", target),
                         f"TGA {target}: saved"):
                continue
            data = open(os.path.join(folder, target), "rb").read()
            # Run-length data only where it is smaller: always for these pictures but the photo.
            allowed = (kind, kind + 8) if rle and name == "rgb" else ((kind + 8,) if rle else (kind,))
            check(data[2] in allowed, f"TGA {target}: image type {data[2]}")
            check(data[16] == depth, f"TGA {target}: depth {data[16]}")
            check(data[-18:] == b"TRUEVISION-XFILE.\0", f"TGA {target}: 2.0 footer")
            (extension,) = struct.unpack("<I", data[-26:-22])
            check((extension != 0) == (form == "premultiplied"), f"TGA {target}: extension area")
            im_out = Image.open(os.path.join(folder, target))
            mode = "RGBA" if form != "opaque" else "RGB"
            got = list(im_out.convert(mode).getdata())
            bad = sum(1 for e, g in zip(expected, got) if tuple(e) != tuple(g))
            check(im_out.size == im.size and bad == 0, f"TGA {target}: Pillow reads the pixels held ({bad} differ)")


def main():
    with tempfile.TemporaryDirectory(prefix="velmora_save_") as folder:
        jpeg_checks(folder)
        gif_checks(folder)
        tga_checks(folder)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all save conformance checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
