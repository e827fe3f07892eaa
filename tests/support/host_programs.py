"""What the host-side test scripts share: running one of our programs through Wine, and reading
the PAM pictures our test tools write."""
import subprocess
import tempfile

from PIL import Image


def run_under_wine(args, timeout=None, env=None, cwd=None):
    """Runs `wine ARGS...` and waits for the program itself to end. Returns it finished, with its
    standard output and error as text, or None when it did not end within `timeout` seconds (it
    is then ended). The output goes through files, never pipes: Wine's desktop process, which the
    first program that needs a window starts, inherits that program's output and can hold a pipe
    open long after the program ended; a reader of the pipe would wait for the desktop process."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        program = subprocess.Popen(["wine", *args], env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=err)
        try:
            code = program.wait(timeout)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
            return None
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(args, code, out.read().decode("utf-8", "replace"),
                                           err.read().decode("utf-8", "replace"))


def read_pam(path):
    """A PAM file of 8-bit RGB_ALPHA tuples as a Pillow RGBA image."""
    with open(path, "rb") as f:
        data = f.read()
    head, _, pixels = data.partition(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in head.split(b"\n")[1:] if b" " in line)
    w, h = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    return Image.frombytes("RGBA", (w, h), pixels[: w * h * 4])
