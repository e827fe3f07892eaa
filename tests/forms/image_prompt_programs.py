"""Every program whose image code can ask the user (a reader's message, an overwrite question)
installs the forms runtime's prompt; without it the question is answered silently. Read from the
programs' own symbols: the linker keeps only the code a program can reach.

Usage: image_prompt_programs.py NM BIN_FOLDER PROGRAM..."""
import subprocess
import sys

ASKS = ("ImagePrompt::ShowMessage(", "ImagePrompt::AskYesNo(")
INSTALLS = "forms::InstallImagePrompt()"


def symbols(nm, exe):
    done = subprocess.run([nm, "-C", "--defined-only", exe], capture_output=True, text=True, check=True)
    return done.stdout


def main():
    nm, folder, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    asking, silent = [], []
    for program in programs:
        found = symbols(nm, f"{folder}/{program}.exe")
        if any(ask in found for ask in ASKS):
            asking.append(program)
            if INSTALLS not in found:
                silent.append(program)
    print("programs whose image code can ask:", ", ".join(asking))
    if not asking:
        print("no program can ask: the symbols were not read (stripped programs?)")
        return 1
    if silent:
        print("these can ask but install no prompt:", ", ".join(silent))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
