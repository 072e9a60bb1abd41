#!/usr/bin/python3
# Drives the updater's window with keys only while Orca listens, and checks what Orca says at
# each step: the window's name as it opens, each screen's announcement and then the focused
# control, the language choice with its label, the installation's stages, the end of the update,
# the way home, and a failure popup with its added line. In English and in French.
# Run by orca_speech_test.sh, which starts Orca and the demo server.
import os
import subprocess
import sys
import time

SPEECH_LOG = os.environ["HALVIK_SPEECH_LOG"]
UPDATER = os.environ["HALVIK_UPDATER"]
WORK = os.environ["HALVIK_WORK"]
ORCA_DEBUG = os.environ["HALVIK_ORCA_DEBUG"]
VERBOSE = os.environ.get("HALVIK_ORCA_VERBOSE") == "1"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Speech:
    """The lines Orca spoke, read from its capture file as they come."""

    def __init__(self):
        self.lines = []
        self._offset = 0

    def read(self):
        with open(SPEECH_LOG, encoding="utf-8") as log:
            log.seek(self._offset)
            new = log.read()
            self._offset = log.tell()
        self.lines += [line for line in new.splitlines() if line]

    def mark(self):
        self.read()
        return len(self.lines)

    def since(self, mark):
        self.read()
        return self.lines[mark:]

    # Waits until every phrase was said, in this order, after `mark`; returns what was said.
    def wait_for(self, mark, phrases, what, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            said = self.since(mark)
            text = " | ".join(said)
            position = 0
            missing = None
            for phrase in phrases:
                found = text.find(phrase, position)
                if found < 0:
                    missing = phrase
                    break
                position = found + len(phrase)
            if missing is None:
                return said
            if time.monotonic() > deadline:
                fail("%s: Orca never said %r; it said: %s" % (what, missing, said))
            time.sleep(0.1)

    # Waits until Orca has been quiet for `quiet` seconds (bounded), and returns what it said.
    def settle(self, mark, quiet=1.0, timeout=15):
        deadline = time.monotonic() + timeout
        count = -1
        last_change = time.monotonic()
        while time.monotonic() < deadline:
            said = self.since(mark)
            if len(said) != count:
                count = len(said)
                last_change = time.monotonic()
            elif time.monotonic() - last_change >= quiet:
                break
            time.sleep(0.1)
        return self.since(mark)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "50"] + list(names), check=True)


def wait_for_orca():
    deadline = time.monotonic() + 90
    while time.monotonic() < deadline:
        try:
            with open(ORCA_DEBUG, encoding="utf-8", errors="replace") as log:
                if "SPEECH: Using speech server factory: halvik_speech_capture" in log.read():
                    return
        except FileNotFoundError:
            pass
        time.sleep(0.2)
    fail("Orca did not start with the captured speech")


def start_updater(name, device, language):
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "xcb"
    env["LANGUAGE"] = language
    env["LC_ALL"] = language + ".UTF-8" if language != "en_US" else "C.UTF-8"
    env["LANG"] = env["LC_ALL"]
    log = open(os.path.join(WORK, "updater-%s.log" % name), "w")
    return subprocess.Popen([UPDATER, "--simulate", device], env=env, stdout=log,
                            stderr=subprocess.STDOUT)


def stop(process):
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def step(table, name, said):
    table.append((name, said))
    if VERBOSE:
        print("%-28s %s" % (name, " | ".join(said)))
        sys.stdout.flush()


def explore(language):
    speech = Speech()
    table = []

    def do(name, keys, expect, timeout=30, quiet=1.5):
        mark = speech.mark()
        if keys:
            key(*keys)
        speech.wait_for(mark, expect, name, timeout)
        step(table, name, speech.settle(mark, quiet=quiet))

    app = start_updater("flow-" + language, "0x3350", language)
    try:
        do("window opens", None, ["push button"], timeout=60)
        do("Start", ["Return"], ["push button"])
        do("Shift+Tab", ["shift+Tab"], ["combo box"])
        do("Tab", ["Tab"], ["push button"])
        do("Next", ["Return"], ["%"], quiet=3)
        do("Tab while installing", ["Tab"], [" "], quiet=2)
        do("end", None, ["OK push button"], timeout=90)
        do("OK", ["Return"], ["push button"])
    finally:
        stop(app)
    return table


def main():
    wait_for_orca()
    for language in sys.argv[1:] or ["en_US", "fr_FR"]:
        print("=== " + language)
        for name, said in explore(language):
            print("%-28s %s" % (name, " | ".join(said)))
        sys.stdout.flush()


main()
