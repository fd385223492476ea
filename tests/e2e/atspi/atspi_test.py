#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kelpling developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kelpling as a screen reader reaches it: the real program under Xvfb and openbox, on a real
accessibility bus (at-spi-bus-launcher), read and driven through pyatspi, in English and in
Simplified Chinese.

A second start opens the profile center; then, through the accessibility bus alone:
- the window is a named frame; its tabs are page tabs, exactly one selected;
- a table of what the statistics tab shows: each control's role and its name as the
  language's own table (resources/translations) words it: tabs, header buttons, the year's
  buttons, heading and year, the hourly charts, the heatmap's list and its legend;
- "Previous Year" changes the year that is read out;
- a walk by Tab (with the sync folder's buttons shown): every stop named, each to the right
  of the one before on its row or below it, the header's buttons before the tab's content,
  back to the first stop; entering the heatmap tells the list before its day, and the day's
  popover opens named by its date;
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
import re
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


TRANSLATIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                            "resources", "translations")


def texts(language):
    """The program's texts in the language, by key, from its own translation tables."""
    import xml.etree.ElementTree as ET
    name = "kelpling_zh_CN.ts" if language.startswith("zh") else "kelpling_en.ts"
    out = {}
    for message in ET.parse(os.path.join(TRANSLATIONS, name)).getroot().iter("message"):
        translation = message.find("translation")
        forms = translation.findall("numerusform")
        out[message.findtext("source")] = forms[0].text if forms else (translation.text or "")
    return out


# The year as the overview reads it ("2027", "2027年").
YEAR = re.compile(r"^\d{4}\D?$")


def shaped(text):
    """A text with its %1, %2 … as a pattern matching any filled-in value."""
    return re.compile("^" + re.sub(r"%\d", ".+", re.escape(text)) + "$")


# ---- inside the session bus: the program and the checks ---------------------------------

def inner(language):
    import pyatspi
    from gi.repository import GLib

    T = texts(language)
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
            check([action.getDescription(i) for i in range(action.nActions)]
                  == [T["show_todays_counts"]], "the pet's action, in the language: %r" % names)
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
        check([t.name for t in tabs] == [T["tab_stats"], T["tab_skins"], T["tab_settings"]],
              "tab names %r" % [t.name for t in tabs])

        def showing(node):
            return pyatspi.STATE_SHOWING in states(node)

        def named(role, name):
            """The showing objects of the role whose name is the text or matches the pattern."""
            return [n for n in find_all(center(), role) if showing(n) and
                    (name.match(n.name or "") if hasattr(name, "match") else n.name == name)]

        # What the statistics tab shows, by role and translated name.
        table = [
            (pyatspi.ROLE_PUSH_BUTTON, T["export_history"], 1),
            (pyatspi.ROLE_PUSH_BUTTON, T["sync_folder_button"], 1),
            (pyatspi.ROLE_PUSH_BUTTON, T["sync_all_computers"], 1),
            (pyatspi.ROLE_PUSH_BUTTON, T["year_previous"], 1),
            (pyatspi.ROLE_PUSH_BUTTON, T["year_next"], 1),
            (pyatspi.ROLE_HEADING, T["yearly_overview"], 1),
            (pyatspi.ROLE_LIST, T["heatmap_name"], 1),
            (pyatspi.ROLE_LABEL, shaped(T["legend_spoken"]), 1),
            (pyatspi.ROLE_LABEL, YEAR, 1),
            (pyatspi.ROLE_PANEL, re.compile("^" + re.escape(T["today_data"])), 1),
        ]
        for role, name, count in table:
            found = named(role, name)
            check(len(found) == count, "%s named %r: %d" % (
                role, getattr(name, "pattern", name), len(found)))
        charts = [n for n in find_all(center(), pyatspi.ROLE_CHART) if showing(n)]
        check(len(charts) >= 3 and all(shaped(T["chart_by_hour"]).match(c.name) or
                                       shaped(T["chart_by_hour_none"]).match(c.name)
                                       for c in charts),
              "each hourly chart names its figures: %r" % [c.name for c in charts])

        # The year that is read out follows "Previous Year".
        def year_read():
            found = named(pyatspi.ROLE_LABEL, YEAR)
            return int(found[0].name[:4]) if found else None
        shown = year_read()
        if shown and named(pyatspi.ROLE_PUSH_BUTTON, T["year_previous"]):
            press(named(pyatspi.ROLE_PUSH_BUTTON, T["year_previous"])[0])
            check(wait_for(lambda: year_read() == shown - 1),
                  "Previous Year: the year reads %d" % (shown - 1))
            press(named(pyatspi.ROLE_PUSH_BUTTON, T["year_next"])[0])
            check(wait_for(lambda: year_read() == shown), "Next Year: the year reads %d again" % shown)

        # A walk by Tab from the first tab, with the focus events a screen reader hears.
        told = []

        def on_focus(event):
            if event.detail1:
                told.append((event.source.getRole(), event.source.name))
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")

        def pump(seconds):
            end = time.monotonic() + seconds
            context = GLib.MainContext.default()
            while time.monotonic() < end:
                while context.iteration(False):
                    pass
                time.sleep(0.02)

        def focused(node, depth=0):
            if node is None or depth > 14:
                return None
            if pyatspi.STATE_FOCUSED in states(node):
                return node
            for i in range(node.childCount):
                inner_focus = focused(node.getChildAtIndex(i), depth + 1)
                if inner_focus is not None:
                    return inner_focus
            return None

        tabs[0].queryComponent().grabFocus()
        pump(0.5)
        stops = []
        for _ in range(40):
            node = focused(center())
            if node is None:
                check(False, "a Tab stop in the profile center has the focus")
                break
            e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            stop = (node.getRole(), node.name, e.x, e.y, e.width, e.height)
            if stops and stop[:2] == stops[0][:2]:
                break
            if node.getRole() == pyatspi.ROLE_LIST:
                heard = [t for t in told if t[0] in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM)]
                check([t[0] for t in heard[:2]] == [pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM],
                      "entering the heatmap tells the list, then its day: %r" % heard)
                day = heard[-1][1].split(":")[0] if heard else ""
                # Today counts the Tab presses: its popover is open, named by its date.
                popover = wait_for(lambda: next((w for w in windows() if showing(w) and
                                                 w.name == day), None), 5)
                check(bool(day) and popover is not None,
                      "the day's popover opens named by its date (%r)" % day)
            stops.append(stop)
            told.clear()
            subprocess.run(["xdotool", "key", "Tab"], capture_output=True)
            pump(0.4)
        names = [s[1] for s in stops]
        check(stops and all(names), "every Tab stop is named: %r" % names)
        check(stops and stops[0][1] == T["tab_stats"] and len(stops) < 40,
              "Tab goes round from the first tab back to it (%d stops)" % len(stops))
        for a, b in zip(stops, stops[1:]):
            a_mid, b_mid = a[3] + a[5] / 2, b[3] + b[5] / 2
            same_row = abs(a_mid - b_mid) < 20
            check((same_row and b[2] > a[2]) or (not same_row and b_mid > a_mid),
                  "Tab from %r to %r follows the screen" % (a[1], b[1]))
        header = [T["sync_all_computers"], T["sync_folder_button"], T["export_history"]]
        check(all(n in names for n in header) and T["heatmap_name"] in names and
              max(names.index(n) for n in header) < names.index(T["heatmap_name"]),
              "the header's buttons come before the heatmap: %r" % names)
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")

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
            launch = next((b for b in boxes if b.name == T["launch_at_login"]), None)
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
                        if b.name == T["quit"]]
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
                    # A sync folder, so that the header shows its buttons.
                    f.write("[General]\nanalytics_enabled=false\n"
                            "updateEndpoint=http://127.0.0.1:9/app-version.json\n"
                            "syncFolder=%s/sync\n" % root)
                os.makedirs(root + "/sync")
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
