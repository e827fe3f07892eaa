"""What the host-side test scripts share: running one of our programs through Wine, and reading
the PAM pictures our test tools write."""
import subprocess
import tempfile

from PIL import Image


def run_under_wine(args, timeout):
    """Runs `wine ARGS...` with its output captured; returns the finished process, or None when
    it gave no answer within `timeout` seconds twice in a row. Under heavy load Wine sometimes
    stalls a start, or ends a process with code 1 before it has run a line of ours (our programs
    always say why they end with 1): either is run once more with a NOTE, and only the second
    time in a row counts."""
    done = None
    for attempt in (1, 2):
        try:
            done = subprocess.run(["wine", *args], capture_output=True, text=True, timeout=timeout,
                                  stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            done = None
            if attempt == 1:
                print(f"NOTE: {' '.join(args)}: no answer within {timeout} s; run once more", flush=True)
            continue
        unheard = done.returncode == 1 and not done.stdout.strip() and not done.stderr.strip()
        if not unheard or attempt == 2:
            break
        print(f"NOTE: {' '.join(args)}: ended with code 1 before it answered; run once more", flush=True)
    return done


def run_with_output_file(args, env=None):
    """Runs `wine ARGS...` with its output (stdout and stderr, as bytes in `.stdout`) through a
    file, not a pipe: Wine's desktop process, started by a program that opens a window, inherits
    the output and can hold a pipe open long after the program ended."""
    with tempfile.TemporaryFile() as out:
        done = subprocess.run(["wine", *args], env=env, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.STDOUT)
        out.seek(0)
        done.stdout = out.read()
    return done


def read_pam(path):
    """A PAM file of 8-bit RGB_ALPHA tuples as a Pillow RGBA image."""
    with open(path, "rb") as f:
        data = f.read()
    head, _, pixels = data.partition(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in head.split(b"\n")[1:] if b" " in line)
    w, h = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    return Image.frombytes("RGBA", (w, h), pixels[: w * h * 4])
