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


# A picture of the screen, for people who look at the run (HALVIK_ORCA_SHOTS names a folder).
SHOOT = """
import sys
import gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk
root = Gdk.get_default_root_window()
Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height()).savev(sys.argv[1], "png", [], [])
"""


def shoot(name):
    folder = os.environ.get("HALVIK_ORCA_SHOTS")
    if folder:
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["/usr/bin/python3", "-c", SHOOT, os.path.join(folder, name + ".png")],
                       check=False)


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


# What the window says, per language: the texts of its screens as Orca is to speak them.
TEXTS = {
    "en_US": {
        "start": "Start", "next": "Next", "ok": "OK", "try_again": "Try again",
        "combo": "Voice-prompt language: English",
        "update": "The VX-A is ready for an update. Installed version 1.0.0, new version 1.1.0.",
        "download": "Downloading Firmware",
        "install": "Updating Firmware. Do not unplug the headset.",
        "unplug": "Do not unplug the headset.",
        "bar": "Updating Firmware",
        "finish": "Update Complete. Current version 1.1.0.",
        "failed": "Update Failed.",
        "unplugged": "The headset was unplugged before any firmware was written: "
                     "it still runs 1.0.0.",
    },
    "fr_FR": {
        "start": "Démarrer", "next": "Suivant", "ok": "OK", "try_again": "Réessayer",
        "combo": "Langue des messages vocaux : English",
        "update": "Le VX-A est prêt pour une mise à jour. Version installée 1.0.0, "
                  "nouvelle version 1.1.0.",
        "download": "Téléchargement du micrologiciel",
        "install": "Mise à jour du micrologiciel. Ne débranchez pas le casque.",
        "unplug": "Ne débranchez pas le casque.",
        "bar": "Mise à jour du micrologiciel",
        "finish": "Mise à jour terminée. Version actuelle 1.1.0.",
        "failed": "Échec de la mise à jour.",
        "unplugged": "Le casque a été débranché avant toute écriture du micrologiciel : "
                     "il utilise toujours la version 1.0.0.",
    },
}


class Run:
    """One window under Orca: each step presses keys, waits for the phrases Orca must say in
    that order, and keeps everything it said for the report."""

    def __init__(self, speech, language, name, device):
        self.speech = speech
        self.table = []
        self.app = start_updater(name + "-" + language, device, language)

    def step(self, name, keys, phrases, timeout=30, quiet=1.0):
        mark = self.speech.mark()
        if keys:
            key(*keys)
        self.speech.wait_for(mark, phrases, name, timeout)
        said = self.speech.settle(mark, quiet=quiet)
        self.table.append((name, [line for line in said if line != "[stop]"]))
        # Speech is stopped by a key press; never between an announcement and what follows.
        for i, line in enumerate(said[:-1]):
            if line.startswith("notification ") and said[i + 1] == "[stop]":
                fail("%s: the announcement %r was cut short" % (name, line))
        if VERBOSE:
            print("%-24s %s" % (name, " | ".join(said)))
            sys.stdout.flush()
        return said

    def close(self):
        stop(self.app)


def update_flow(speech, language):
    t = TEXTS[language]
    # A restart long enough to press a key during the installation.
    run = Run(speech, language, "flow", "0x3350,restart=4s")
    try:
        run.step("window opens", None, ["Halvik Updater frame", t["start"] + " push button"],
                 timeout=90)
        run.step("Start", ["Return"], [t["update"], t["next"] + " push button"])
        run.step("Shift+Tab to the language", ["shift+Tab"], [t["combo"] + " combo box"])
        run.step("Tab back to Next", ["Tab"], [t["next"] + " push button"])
        run.step("Next", ["Return"], [t["download"], t["install"], t["bar"]], timeout=60)
        run.step("Tab while installing", ["Tab"], [t["unplug"]])
        shoot(language + "_installing")
        run.step("the update ends", None, [t["finish"], t["ok"] + " push button"], timeout=90)
        run.step("OK", ["Return"], [t["start"] + " push button"])
    finally:
        run.close()
    return run.table


def failure_popup(speech, language, name="unplugged", device="0x3350,remove-at-block=1",
                  detail="unplugged"):
    t = TEXTS[language]
    run = Run(speech, language, name, device)
    try:
        run.step("window opens", None, [t["start"] + " push button"], timeout=90)
        run.step("Start", ["Return"], [t["next"] + " push button"])
        run.step("Next, " + name, ["Return"],
                 [t["failed"], t.get(detail, detail), t["try_again"] + " push button"],
                 timeout=90)
        shoot(language + "_popup_" + name)
    finally:
        run.close()
    return run.table


def main():
    wait_for_orca()
    speech = Speech()
    for language in sys.argv[1:] or ["en_US", "fr_FR"]:
        tables = [update_flow(speech, language), failure_popup(speech, language)]
        # The slower failures, only for pictures: the version reads take 20 s.
        if os.environ.get("HALVIK_ORCA_SHOTS"):
            tables.append(failure_popup(speech, language, "old_version",
                                        "0x3350,old-version,restart=1s", "1.0.0"))
            tables.append(failure_popup(speech, language, "result_lost",
                                        "0x3350,old-version,silent=0x0A,restart=1s", "1.0.0"))
        for table in tables:
            print("=== " + language)
            for name, said in table:
                print("| %s | %s |" % (name, " / ".join(said)))
            sys.stdout.flush()


main()
