#!/bin/sh
# Runs save_jpeg_bench under Wine, then libjpeg-turbo's cjpeg with the same quality on the same
# pixels (-optimize -dct float, as our writer optimises its tables and uses a float transform), and
# prints time, size and PSNR of both.
#
# Usage: bench/save_jpeg_bench.sh BUILD_DIR   (its Wine prefix BUILD_DIR/wine/null must exist)
set -e
build=$(cd "${1:?usage: save_jpeg_bench.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="$build/wine/null" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
(cd "$work" && wine "$build/bin/save_jpeg_bench.exe" . </dev/null 2>&1 | tee bench.log >/dev/null)
cat "$work/bench.log"
/usr/bin/python3 - "$work" <<'EOF'
import math, os, subprocess, sys, time
from PIL import Image, ImageChops, ImageStat
work = sys.argv[1]
ppm = os.path.join(work, "save_jpeg_bench.ppm")
source = Image.open(ppm).convert("RGB")

def psnr(path):
    stat = ImageStat.Stat(ImageChops.difference(source, Image.open(path).convert("RGB")))
    mse = sum(stat.sum2) / (3 * source.size[0] * source.size[1])
    return 10 * math.log10(255 * 255 / mse)

print("cjpeg (libjpeg-turbo) on the same pixels, -optimize -dct float (median of 7)")
for q in (70, 90):
    ours = os.path.join(work, f"save_jpeg_bench_q{q}.jpg")
    for label, extra in (("4:2:0", []), ("4:4:4", ["-sample", "1x1"])):
        out = os.path.join(work, f"cjpeg_q{q}.jpg")
        times = []
        for _ in range(7):
            t0 = time.perf_counter()
            with open(out, "wb") as f:
                subprocess.run(["cjpeg", "-quality", str(q), "-optimize", "-dct", "float", *extra, ppm],
                               stdout=f, check=True)
            times.append((time.perf_counter() - t0) * 1000)
        times.sort()
        print(f"  quality {q} {label}: {times[3]:8.1f} ms  {os.path.getsize(out):8d} bytes  {psnr(out):.2f} dB")
    print(f"  quality {q} ours : {os.path.getsize(ours):8d} bytes  {psnr(ours):.2f} dB")
print("save_jpeg_bench.sh done")
EOF
