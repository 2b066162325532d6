#!/usr/bin/python3
"""Reads the window's accessible tree as a screen reader does, over AT-SPI.

atspi_tree.py <orvanta program>: run inside a D-Bus session of its own (dbus-run-session); starts
a private Xvfb server and the AT-SPI bus, then the program, and checks that every control is
found with its role and name and that the read-outs are read with their values.
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

EXPECTED = [
    # (role, name)
    ("canvas", "Figure preview"),
    ("canvas", "Amplitude envelope"),
    ("canvas", "Complexity envelope"),
    ("slider", "Point step"),
    ("scroll bar", "First division factor"),
    ("scroll bar", "Second division factor"),
    ("text", "Frame count"),
    ("push button", "More frames"),
    ("push button", "Fewer frames"),
    ("combo box", "Algorithm"),
    ("combo box", "Colour"),
    ("combo box", "Presets"),
    ("push button", "About"),
    ("push button", "Preview"),
    ("push button", "Save"),
    ("check box", "Show points"),
    ("label", "Points: 633"),
    ("label", "Made points: 2"),
]


def display_answers(display):
    return subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def start_display(work):
    # Xvfb picks a free display number; another server starting at the same moment can still
    # take it from under it, so the display is used only once it answers.
    for attempt in range(3):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if number:
            deadline = time.time() + 20
            while time.time() < deadline and xvfb.poll() is None:
                if display_answers(":" + number):
                    return xvfb, ":" + number
                time.sleep(0.2)
        xvfb.kill()
        xvfb.wait()
    sys.exit("Xvfb did not start")


def start_accessibility_bus(env):
    """Starts the accessibility bus and returns once its registry answers: a program that starts
    before them never appears on the bus. On a loaded machine (a sanitizer build on two cores) both
    take their time."""
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ready = time.time() + 30
    while True:
        try:
            pyatspi.Registry.getDesktop(0).childCount
            return bus
        except Exception:
            if time.time() > ready:
                bus.kill()
                raise
            time.sleep(0.5)


def walk(node, found, depth=0, nodes=None):
    if node is None or depth > 40:
        return
    try:
        found.append((node.getRoleName(), node.name))
        if nodes is not None:
            nodes.append(node)
        for i in range(node.childCount):
            walk(node.getChildAtIndex(i), found, depth + 1, nodes)
    except Exception:  # a node that went away while it was read
        pass


def orvanta_nodes():
    found, nodes = [], []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is not None and application.name.lower() == "orvanta":
            walk(application, found, 0, nodes)
    return nodes


def press(role, name):
    """Presses the control over AT-SPI; for a button that opens a modal box, the call returns only
    once the box is closed, so it runs in a process of its own."""
    for node in orvanta_nodes():
        if node.getRoleName() == role and node.name == name:
            node.queryAction().doAction(0)
            return
    sys.exit(f"no {role} {name!r} to press")


def check_factor_scroll_bars():
    """The division factors read as the window shows them: 1 in -4..10, with a description."""
    bars = [n for n in orvanta_nodes() if n.getRoleName() == "scroll bar" and "division factor" in n.name]
    if len(bars) != 2:
        sys.exit(f"found {len(bars)} division factor scroll bars")
    for bar in bars:
        value = bar.queryValue()
        read = (value.currentValue, value.minimumValue, value.maximumValue)
        if read != (1.0, -4.0, 10.0):
            sys.exit(f"{bar.name} reads {read}, not the factor 1 in -4..10")
        if bar.description != f"{bar.name}: 1":
            sys.exit(f"{bar.name} is described as {bar.description!r}")


def check_about(program, env):
    """The About box's text reaches the screen reader with plain line breaks."""
    presser = subprocess.Popen([sys.executable, sys.argv[0], "--press", "push button", "About"], env=env)
    try:
        deadline = time.time() + 60
        while time.time() < deadline:
            texts = [n.name for n in orvanta_nodes() if n.getRoleName() == "label" and "Author: " in n.name]
            if texts:
                break
            time.sleep(0.3)
        else:
            sys.exit("the About box did not appear over AT-SPI")
        if "\r" in texts[0] or "\n" not in texts[0]:
            sys.exit(f"the About text reads {texts[0]!r}")
        for node in orvanta_nodes():
            if node.getRoleName() == "push button" and node.name == "OK":
                node.queryAction().doAction(0)
                break
    finally:
        try:
            presser.wait(timeout=30)
        except subprocess.TimeoutExpired:
            presser.kill()
            presser.wait()


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        xvfb, display = start_display(work)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", HOME=work, XDG_CONFIG_HOME=os.path.join(work, ".config"),
                   XDG_RUNTIME_DIR=work, LC_ALL="C.UTF-8", LANGUAGE="")
        os.environ.update(env)
        bus = start_accessibility_bus(env)
        app = None
        try:
            app = subprocess.Popen([program], cwd=work, env=env)
            started = time.time()
            restarted = False
            found = []
            deadline = time.time() + 120
            missing = EXPECTED
            while time.time() < deadline:
                found = []
                desktop = pyatspi.Registry.getDesktop(0)
                for i in range(desktop.childCount):
                    application = desktop.getChildAtIndex(i)
                    if application is not None and application.name.lower() == "orvanta":
                        walk(application, found)
                # Not on the bus at all after a long while, or ended: it missed the bus or the
                # display; start it again once.
                if not found and not restarted and (app.poll() is not None or time.time() - started > 45):
                    app.terminate()
                    app.wait(timeout=10)
                    app = subprocess.Popen([program], cwd=work, env=env)
                    restarted = True
                missing = [e for e in EXPECTED if e not in found]
                points = [name for role, name in found if role == "label" and name.startswith("Points: ")]
                if not missing and points and points[0] != "Points: ":
                    break
                time.sleep(0.5)
            for role, name in found:
                print(f"{role}\t{name}")
            if missing:
                sys.exit(f"not found over AT-SPI: {missing}")
            if not points or points[0] == "Points: ":
                sys.exit("the Points read-out is not read with its value")
            unnamed = [role for role, name in found
                       if not name and role in ("slider", "scroll bar", "combo box", "push button", "canvas")]
            if unnamed:
                sys.exit(f"controls without a name: {unnamed}")
            previews = [role for role, name in found if name == "Preview" and role in ("canvas", "push button")]
            if previews != ["push button"]:
                sys.exit("the preview and the Preview button share their name")
            check_factor_scroll_bars()
            check_about(program, env)
        finally:
            for process in (app, bus, xvfb):
                if process is not None:
                    process.terminate()
                    try:
                        process.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        process.kill()


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--press":
        press(sys.argv[2], sys.argv[3])
    else:
        main()
