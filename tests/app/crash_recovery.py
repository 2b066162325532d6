#!/usr/bin/python3
"""A kill -9 of the real program with a modified design, and the start that recovers it.

crash_recovery.py <orvanta program> <folder of atspi_tree.py>: run inside a D-Bus session of its
own (dbus-run-session); starts a private Xvfb server and the AT-SPI bus, then the program on a
design, and drives it as a screen reader's user does: More frames pressed changes the design, the
recovery copy appears in the data folder, the program is killed with SIGKILL, and the next start
asks "Recover the design you were working on?"; Recover shows the design as it was, modified and
of its file, which stays as it was. The command line never touches the copy.
"""

import glob
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, sys.argv[2])
import pyatspi  # noqa: E402
from atspi_tree import start_accessibility_bus, start_display  # noqa: E402

DESIGN = {"format": "orvanta-design", "version": 1,
          "amplitude": [[2, 30], [300, 80], [492, 52]], "complexity": [[2, 101], [492, 52]],
          "factor1": -1.5, "factor2": 1.52, "pointStep": 9, "algorithm": "integer",
          "color": "mixed", "showPoints": True, "frames": 300}


def nodes(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        yield node
        for i in range(node.childCount):
            yield from nodes(node.getChildAtIndex(i), depth + 1)
    except Exception:  # a node that went away while it was read
        return


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == "orvanta":
            return app
    return None


def find(role, name=None, within=60, contains=None):
    """The first node of the role (and name) the program shows, waiting for it."""
    deadline = time.time() + within
    while time.time() < deadline:
        app = application()
        for node in nodes(app) if app is not None else []:
            try:
                if node.getRoleName() != role:
                    continue
                if name is not None and node.name != name:
                    continue
                if contains is not None and contains not in node.name:
                    continue
                return node
            except Exception:
                continue
        time.sleep(0.3)
    sys.exit(f"not found over AT-SPI: {role} {name or contains or ''}")


def text_of(node):
    return node.queryText().getText(0, -1)


def press(node):
    node.queryAction().doAction(0)


def copies(folder):
    return sorted(glob.glob(os.path.join(folder, "*.orvanta")))


def wait_for(condition, within, what):
    deadline = time.time() + within
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.2)
    sys.exit(f"timed out: {what}")


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        xvfb, display = start_display(work)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"),
                   XDG_DATA_HOME=os.path.join(work, ".local", "share"), XDG_RUNTIME_DIR=work,
                   LC_ALL="C.UTF-8", LANGUAGE="")
        os.environ.update(env)
        recovery = os.path.join(work, ".local", "share", "orvanta", "recovery")
        design = os.path.join(work, "fig.orvanta")
        with open(design, "w") as f:
            json.dump(DESIGN, f)
        with open(design, "rb") as f:
            saved = f.read()
        bus = start_accessibility_bus(env)
        app = None
        try:
            app = subprocess.Popen([program, design], cwd=work, env=env)
            field = find("text", "Frame count", within=90)
            wait_for(lambda: text_of(field) == "300", 30, "the design's frame count")
            press(find("push button", "More frames"))
            wait_for(lambda: text_of(field) == "400", 10, "More frames")
            wait_for(lambda: len(copies(recovery)) == 1, 10, "the recovery copy")
            copy = copies(recovery)[0]
            with open(copy) as f:
                kept = json.load(f)
            if kept.get("frames") != 400 or kept.get("recoveryOf") != design:
                sys.exit(f"the copy does not hold the change: {kept}")

            app.send_signal(signal.SIGKILL)
            app.wait(timeout=10)
            app = None
            if copies(recovery) != [copy]:
                sys.exit("the copy did not outlive the kill")

            # The command line never asks and never touches the copies.
            subprocess.run([program, "--export", os.path.join(work, "out.ild"), design], cwd=work, env=env,
                           check=True, timeout=120)
            if copies(recovery) != [copy]:
                sys.exit("an export touched the recovery copies")

            app = subprocess.Popen([program], cwd=work, env=env)
            find("label", "Recover the design you were working on?", within=90)
            press(find("push button", "Recover"))
            field = find("text", "Frame count")
            wait_for(lambda: text_of(field) == "400", 30, "the recovered design")
            title = find("frame", contains="fig.orvanta").name
            print(f"title: {title}")
            if "*" not in title:
                sys.exit(f"the recovered design is not shown modified: {title}")
            with open(design, "rb") as f:
                if f.read() != saved:
                    sys.exit("the design's file was written by the recovery")
            # The running window keeps the design in a copy of its own, held; the old one is gone.
            wait_for(lambda: len(copies(recovery)) == 1 and copies(recovery) != [copy], 10,
                     "the recovered design's own copy")
            # A termination request (here SIGUSR1, as a script's end sends it) keeps it for the
            # next start.
            app.send_signal(signal.SIGUSR1)
            if app.wait(timeout=20) != 0:
                sys.exit("the window did not end cleanly on SIGUSR1")
            app = None
            if len(copies(recovery)) != 1:
                sys.exit("the copy did not outlive SIGUSR1")
            print("recovered after a kill -9")
        finally:
            for process in (app, bus, xvfb):
                if process is not None:
                    process.terminate()
                    try:
                        process.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        process.kill()


if __name__ == "__main__":
    main()
