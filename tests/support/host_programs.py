"""What the host-side test scripts share: running one of our programs through Wine, and reading
the PAM pictures our test tools write."""
import subprocess

from PIL import Image


def run_under_wine(args, timeout):
    """Runs `wine ARGS...` with its output captured; returns the finished process, or None when
    it gave no answer within `timeout` seconds twice in a row. (Wine sometimes stalls a start
    under heavy load: only a second silence in a row counts as a hang.)"""
    for _ in range(2):
        try:
            return subprocess.run(["wine", *args], capture_output=True, text=True, timeout=timeout,
                                  stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass
    return None


def read_pam(path):
    """A PAM file of 8-bit RGB_ALPHA tuples as a Pillow RGBA image."""
    with open(path, "rb") as f:
        data = f.read()
    head, _, pixels = data.partition(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in head.split(b"\n")[1:] if b" " in line)
    w, h = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    return Image.frombytes("RGBA", (w, h), pixels[: w * h * 4])
