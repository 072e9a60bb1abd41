#!/usr/bin/env python3
"""Every command README.md shows runs as written, against the programs just built.

  readme_examples_test.py README.md BIN_DIR

The commands are the lines of its ```sh blocks (a trailing backslash joins the next line, a
"#" starts a comment) and the inline code that starts with one of the programs. A block of
plain ``` is a synopsis and is not run; an inline synopsis names its arguments by
placeholders alone (FILE, NODE, [--json]). One that also gives a value, such as a product ID,
reads as an example and must be written as one that runs.

The commands of a block run in order in one scratch folder, with BIN_DIR first on the PATH
("build/bin/" is BIN_DIR too), and must exit with status 0. The demo server's address is the
test's own demo server, on a free port. What needs a display, root, a headset or the
network, and the scripts that build the project, is skipped with the reason printed.
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile

PROGRAMS = ("halvik-updater-cli", "halvik-image", "halvik-updater", "halvik-virtual-headset")
DEVICE_COMMANDS = ("devices", "info", "flash", "set-language", "check", "update")
DEMO_URL = "http://127.0.0.1:8080"
TIMEOUT_S = 120


def sh_blocks(text):
    """The ```sh blocks, each as its list of (line number, command)."""
    blocks = []
    for match in re.finditer(r"^```sh\n(.*?)^```", text, re.S | re.M):
        first = text.count("\n", 0, match.start(1)) + 1
        commands, pending, start = [], "", None
        for offset, line in enumerate(match.group(1).splitlines()):
            if start is None:
                start = first + offset
            if line.endswith("\\"):
                pending += line[:-1] + " "
                continue
            command = strip_comment(pending + line).strip()
            pending = ""
            if command:
                commands.append((start, command))
            start = None
        blocks.append(commands)
    return blocks


def strip_comment(line):
    """The line without its comment: a "#" outside quotes that starts a word."""
    quote = None
    for i, c in enumerate(line):
        if quote:
            quote = None if c == quote else quote
        elif c in "'\"":
            quote = c
        elif c == "#" and (i == 0 or line[i - 1].isspace()):
            return line[:i]
    return line


def words_of(command):
    """The command's words after any leading NAME=VALUE settings."""
    words = shlex.split(command)
    while words and re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0]):
        words.pop(0)
    return words


def program_of(words):
    return os.path.basename(words[0]) if words else ""


def inline_commands(text):
    prose = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    found = []
    for match in re.finditer(r"`([^`\n]+)`", prose):
        span = match.group(1)
        try:
            words = words_of(span)
        except ValueError:
            continue
        if len(words) > 1 and program_of(words) in PROGRAMS:
            found.append((text.count("\n", 0, text.find(match.group(0))) + 1, span))
    return found


def placeholders(words):
    return [w for w in words if re.search(r"\b[A-Z][A-Z_]*\b", w) or w in ("|", "...")
            or w.startswith("[") or w.endswith("]") or w.endswith("...")]


def skip_reason(command):
    """Why a command is not run here, or None."""
    words = words_of(command)
    program = program_of(words)
    if not words:
        return None
    if words[0] == "sudo":
        return "needs root and changes the system"
    if words[0].startswith("scripts/"):
        return "builds or installs the project; CI runs scripts/test itself"
    if program == "halvik-updater":
        return "opens the window: needs a display (test_updater_program starts it offscreen)"
    if program == "halvik-virtual-headset":
        return "needs /dev/uhid and root (scripts/kernel-test runs it)"
    if "example.com" in command:
        return "example.com stands for the reader's own mirror"
    if program == "halvik-updater-cli":
        if "serve-demo" in words:
            return "runs until stopped; the test runs its own demo server for the commands below"
        simulated = any(w == "--simulate" or w.startswith("--simulate=") for w in words)
        if not simulated and any(w in DEVICE_COMMANDS for w in words[1:]):
            return "talks to a headset on USB or uhid (scripts/kernel-test runs these)"
    return None


class DemoServer:
    def __init__(self, cli):
        self.process = subprocess.Popen([cli, "serve-demo", "--port", "0"],
                                        stdout=subprocess.PIPE, text=True)
        self.url = None
        for line in self.process.stdout:
            match = re.search(r"HALVIK_UPDATER_SERVER=(\S+)", line)
            if match:
                self.url = match.group(1)
                break

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def main():
    readme, bin_dir = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    failures = []

    for line, span in inline_commands(text):
        words = words_of(span)
        marked = placeholders(words)
        values = [w for w in words[1:] if re.search(r"\d", w) and w not in marked]
        if marked and values:
            failures.append(f"README.md:{line}: `{span}` mixes placeholders ({' '.join(marked)}) "
                            f"with values ({' '.join(values)}): write a synopsis or a command "
                            "that runs")

    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
    demo = None
    ran = skipped = 0
    try:
        scratch_blocks = sh_blocks(text)
        scratch_blocks.append([(line, span) for line, span in inline_commands(text)
                               if not placeholders(words_of(span))])
        for block in scratch_blocks:
            with tempfile.TemporaryDirectory(prefix="halvik-readme-") as scratch:
                for line, command in block:
                    reason = skip_reason(command)
                    if reason:
                        print(f"skip README.md:{line}: {command}\n     ({reason})")
                        skipped += 1
                        continue
                    runnable = command.replace("build/bin/", bin_dir + "/")
                    if DEMO_URL in runnable:
                        if demo is None:
                            demo = DemoServer(os.path.join(bin_dir, "halvik-updater-cli"))
                        if not demo.url:
                            failures.append("the demo server did not start")
                            continue
                        runnable = runnable.replace(DEMO_URL, demo.url)
                    try:
                        result = subprocess.run(["bash", "-euo", "pipefail", "-c", runnable],
                                                cwd=scratch, env=env, capture_output=True,
                                                text=True, timeout=TIMEOUT_S)
                        status, output = result.returncode, result.stdout + result.stderr
                    except subprocess.TimeoutExpired:
                        status, output = "timeout", ""
                    ran += 1
                    if status == 0:
                        print(f"ok   README.md:{line}: {command}")
                    else:
                        failures.append(f"README.md:{line}: `{command}` exited with {status}:\n"
                                        f"{output}")
    finally:
        if demo:
            demo.stop()

    for failure in failures:
        print("FAIL " + failure, file=sys.stderr)
    print(f"{ran} run, {skipped} skipped, {len(failures)} failed")
    return 1 if failures or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
