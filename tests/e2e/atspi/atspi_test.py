#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kelpling developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kelpling as a screen reader reaches it: the real program under Xvfb and openbox, on a real
accessibility bus (at-spi-bus-launcher), read and driven through pyatspi, in English and in
Simplified Chinese.

A second start opens the profile center; then, through the accessibility bus alone:
- the window is a named frame; its tabs are page tabs, exactly one selected;
- pressing the skins tab selects it; the skins are radio buttons, one checked, and pressing
  another applies it (the settings file names it) and checks it;
- in the settings tab, "Launch at Login" is a check box: pressing it checks it and writes the
  autostart entry, pressing again unchecks it and removes the entry;
- pressing "Quit" ends the program;
- before all that, the pet's window offers "Show Today's Counts", which opens the popover with
  the focus on its first control; Escape closes it.
Skips (exit 77) without Xvfb, openbox, dbus-run-session, the bus launcher or pyatspi.
"""
import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import time

BINARY = sys.argv[1]
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
FAILURES = []
CHECKED = []


def check(condition, what):
    CHECKED.append(what)
    if not condition:
        FAILURES.append(what)
        print("FAILED: " + what, file=sys.stderr)
    return condition


def wait_for(predicate, seconds=15.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = predicate()
            if value:
                return value
        except Exception:  # the tree may be changing under the walk
            pass
        time.sleep(0.1)
    return None


# ---- inside the session bus: the program and the checks ---------------------------------

def inner(language):
    import pyatspi

    home = os.environ["HOME"]
    config = os.path.join(os.environ["XDG_CONFIG_HOME"], "Kelpling", "Kelpling.conf")
    openbox = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bus = subprocess.Popen([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    if language:
        env.update(LANGUAGE=language, LANG=language + ".UTF-8")
    log = open(os.path.join(home, "kelpling.log"), "wb")
    program = subprocess.Popen([BINARY], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        def app():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and a.get_process_id() == program.pid:
                    return a
            return None

        check(wait_for(lambda: app() and app().childCount > 0, 30), "the program is on the bus")

        def windows():
            a = app()
            return [a.getChildAtIndex(i) for i in range(a.childCount)] if a else []

        def focused_inside(node, depth=0):
            if node is None or depth > 10:
                return False
            if pyatspi.STATE_FOCUSED in node.getState().getStates():
                return True
            return any(focused_inside(node.getChildAtIndex(i), depth + 1)
                       for i in range(node.childCount))

        # The pet: its window's action shows today's counts, with the focus in them; Escape
        # closes them again.
        pet = wait_for(lambda: next((w for w in windows() if w.name == "Kelpling"), None))
        if check(pet is not None, "the pet's window is on the bus, named"):
            action = pet.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            check(names == ["Show Today's Counts"], "the pet's action: %r" % names)
            if names:
                action.doAction(0)
                shown = wait_for(lambda: next((w for w in windows() if w is not pet and
                                               pyatspi.STATE_SHOWING in w.getState().getStates()
                                               and focused_inside(w)), None))
                check(shown is not None, "the counts open with the focus on one of their controls")
                subprocess.run(["xdotool", "key", "Escape"], capture_output=True)
                check(wait_for(lambda: not any(w is not pet and focused_inside(w)
                                               and pyatspi.STATE_SHOWING in w.getState().getStates()
                                               for w in windows())),
                      "Escape closes them")
        # A second start opens the first one's profile center.
        subprocess.run([BINARY], env=env, timeout=30, capture_output=True)

        def find_all(node, role, depth=0):
            out = []
            if node is None or depth > 14:
                return out
            if node.getRole() == role:
                out.append(node)
            for i in range(node.childCount):
                out += find_all(node.getChildAtIndex(i), role, depth + 1)
            return out

        def states(node):
            return set(node.getState().getStates())

        def press(node):
            action = node.queryAction()
            for i in range(action.nActions):
                if action.getName(i).lower() in ("press", "toggle", "click"):
                    return action.doAction(i)
            return action.doAction(0)

        def center():
            for frame in find_all(app(), pyatspi.ROLE_FRAME):
                if len(find_all(frame, pyatspi.ROLE_PAGE_TAB)) >= 2:
                    return frame
            return None

        frame = wait_for(center, 20)
        if not check(frame is not None, "the profile center is a frame with page tabs"):
            return
        check(bool(frame.name), "the profile center's frame has a name")
        tabs = find_all(frame, pyatspi.ROLE_PAGE_TAB)
        check(len(tabs) == 3, "three page tabs (%d)" % len(tabs))
        check([pyatspi.STATE_SELECTED in states(t) for t in tabs] == [True, False, False],
              "the first tab alone is selected")
        check(all(t.name for t in tabs), "every tab is named")
        if not language:
            check([t.name for t in tabs] == ["Statistics", "Skins", "Settings"],
                  "tab names %r" % [t.name for t in tabs])

        # The skins tab, by its page tab's action.
        press(tabs[1])
        check(wait_for(lambda: pyatspi.STATE_SELECTED in states(find_all(
            center(), pyatspi.ROLE_PAGE_TAB)[1])), "pressing the skins tab selects it")
        radios = wait_for(lambda: (lambda r: r if len(r) >= 12 else None)(
            find_all(center(), pyatspi.ROLE_RADIO_BUTTON)))
        if check(radios is not None, "the skins are radio buttons"):
            check(sum(pyatspi.STATE_CHECKED in states(r) for r in radios) == 1,
                  "exactly one skin is checked")
            other = next(r for r in radios if pyatspi.STATE_CHECKED not in states(r))
            name = other.name

            def chosen():
                parser = configparser.ConfigParser(interpolation=None)
                parser.read(config)
                return parser.get("General", "currentSkinId", fallback="")
            before = chosen()
            press(other)
            check(wait_for(lambda: chosen() not in ("", before), 10),
                  "pressing a skin applies it and keeps it (%s)" % name)
            check(wait_for(lambda: any(pyatspi.STATE_CHECKED in states(r) and r.name == name
                                       for r in find_all(center(), pyatspi.ROLE_RADIO_BUTTON))),
                  "the pressed skin is checked")

        # The settings tab: Launch at Login and Quit.
        press(find_all(center(), pyatspi.ROLE_PAGE_TAB)[2])
        boxes = wait_for(lambda: find_all(center(), pyatspi.ROLE_CHECK_BOX))
        autostart = os.path.join(os.environ["XDG_CONFIG_HOME"], "autostart", "kelpling.desktop")
        launch = None
        if check(boxes, "the settings tab has check boxes"):
            check(all(b.name for b in boxes), "every check box is named")
            if language:
                launch = boxes[-2] if len(boxes) >= 3 else None
            else:
                launch = next((b for b in boxes if b.name == "Launch at Login"), None)
        if check(launch is not None, "Launch at Login is a check box"):
            was = pyatspi.STATE_CHECKED in states(launch)
            press(launch)
            check(wait_for(lambda: (pyatspi.STATE_CHECKED in states(launch)) != was),
                  "pressing Launch at Login changes its checked state")
            check(wait_for(lambda: os.path.exists(autostart) != was),
                  "and the autostart entry follows it")
            press(launch)
            check(wait_for(lambda: (pyatspi.STATE_CHECKED in states(launch)) == was),
                  "pressing it again changes it back")
            check(wait_for(lambda: os.path.exists(autostart) == was), "and the entry too")
        quit_buttons = [b for b in find_all(center(), pyatspi.ROLE_PUSH_BUTTON)
                        if b.name in ("Quit", "退出") or (language and b.name and
                                                         "退出" in b.name)]
        if check(quit_buttons, "a Quit button in the settings tab"):
            press(quit_buttons[0])
            try:
                program.wait(15)
            except subprocess.TimeoutExpired:
                pass
            check(program.poll() is not None, "pressing Quit ends the program")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        log.close()
        if FAILURES:
            sys.stderr.write(open(os.path.join(home, "kelpling.log"), errors="replace").read()[-3000:])
        bus.terminate()
        openbox.terminate()
    print("%d checks, %d failed" % (len(CHECKED), len(FAILURES)))
    sys.exit(1 if FAILURES else 0)


# ---- outside: a display and a session bus of the test's own ------------------------------

def free_display():
    for n in range(150, 250):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    return None


def outer():
    for tool in ("Xvfb", "openbox", "dbus-run-session", "xdotool"):
        if shutil.which(tool) is None:
            print("SKIPPED: %s is not installed" % tool)
            sys.exit(77)
    if not os.path.exists(LAUNCHER):
        print("SKIPPED: at-spi2-core is not installed")
        sys.exit(77)
    if subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"], capture_output=True).returncode:
        print("SKIPPED: python3-pyatspi is not installed")
        sys.exit(77)
    failed = False
    for language in ("", "zh_CN"):
        n = free_display()
        xvfb = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1280x1024x24", "-noreset"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % n), 20):
                print("FAILED: Xvfb did not start", file=sys.stderr)
                failed = True
                continue
            with tempfile.TemporaryDirectory() as root:
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY",
                                    "SESSION_MANAGER", "LANGUAGE", "LC_ALL")}
                env.update(DISPLAY=":%d" % n, HOME=root + "/home",
                           XDG_CONFIG_HOME=root + "/config", XDG_DATA_HOME=root + "/data",
                           XDG_CACHE_HOME=root + "/cache", XDG_RUNTIME_DIR=root + "/runtime",
                           LANG="C.UTF-8", NO_AT_BRIDGE="0")
                for d in ("home", "config/Kelpling", "data", "cache", "runtime"):
                    os.makedirs(os.path.join(root, d), exist_ok=True)
                os.chmod(root + "/runtime", 0o700)
                with open(root + "/config/Kelpling/Kelpling.conf", "w") as f:
                    f.write("[General]\nanalytics_enabled=false\n"
                            "updateEndpoint=http://127.0.0.1:9/app-version.json\n")
                result = subprocess.run(
                    ["dbus-run-session", "--", "/usr/bin/python3", __file__, BINARY, "--inner",
                     language], env=env, timeout=240)
                print("%s: %s" % (language or "en", "passed" if result.returncode == 0
                                  else "FAILED"))
                failed = failed or result.returncode != 0
        finally:
            xvfb.terminate()
            xvfb.wait()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[2] == "--inner":
        inner(sys.argv[3] if len(sys.argv) > 3 else "")
    else:
        outer()
