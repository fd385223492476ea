#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kelpling developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Kelpling's command line, run without a display.

--help and --version answer and exit 0; an unknown option or format prints the usage on
standard error and exits 2; --export csv|json [FILE] writes the whole history and exits,
without writing any data file, and --today [--json] tells today's counts the same way. Each history of the table is exported in both formats (to a
file and to standard output) and read back: the CSV with Python's csv module in strict mode
(RFC 4180: CRLF line ends, a header row), the JSON with json.loads; every value must come
back exactly, in the C locale and in de_DE.UTF-8 alike.
"""
import csv
import datetime
import io
import json
import os
import subprocess
import sys
import tempfile

BINARY = sys.argv[1]
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED: " + what, file=sys.stderr)


def run(args, data_home, extra_env=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    # No session bus: --today reads the files alone, never a Kelpling running on this machine.
    env.update({"XDG_DATA_HOME": data_home, "HOME": data_home, "LC_ALL": "C.UTF-8",
                "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent", "XDG_RUNTIME_DIR": data_home})
    env.update(extra_env or {})
    return subprocess.run([BINARY] + args, env=env, capture_output=True, timeout=60)


def record(day, keys, distance, laps):
    return {"activityScore": 0, "id": day, "keystrokes": keys,
            "mouseDistance": distance, "scrollLaps": laps}


def ten_years():
    start = datetime.date(2014, 1, 1)
    days = []
    for i in range(3653):
        d = start + datetime.timedelta(days=i)
        days.append(record(d.isoformat(), (i * 397) % 40000, 12345.678 + i / 7, d.month))
    return days


TODAY = datetime.date.today().isoformat()
HISTORIES = {
    "empty (no file)": None,
    "one day": [record("2024-05-01", 42, 1500.0, 3)],
    "ten years": ten_years(),
    "fractional travel": [record("2024-05-01", 1, 0.1 + 0.2, 0),
                          record("2024-05-02", 0, 1234.5678, 0),
                          record("2024-05-03", 0, 1e-7, 0),
                          record("2024-05-04", 0, 999999999999.5, 0)],
    "unsorted, one day twice": [record("2024-05-03", 5, 10.5, 0),
                                record("2024-05-01", 1, 2.0, 0),
                                record("2024-05-03", 9, 3.25, 1)],
}
# A day twice keeps the most of each count, as a load does.
EXPECTED = {
    "unsorted, one day twice": [("2024-05-01", 1, 2.0, 0), ("2024-05-03", 9, 10.5, 1)],
}


def expected_rows(name, history):
    if name in EXPECTED:
        return EXPECTED[name]
    return sorted((r["id"], r["keystrokes"], r["mouseDistance"], r["scrollLaps"])
                  for r in history or [])


def folder_state(folder):
    state = {}
    for root, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(root, f)
            st = os.stat(path)
            with open(path, "rb") as fh:
                state[path] = (st.st_mtime_ns, fh.read())
    return state


def read_csv(raw):
    text = raw.decode("utf-8")
    check(text.endswith("\r\n") and "\n" not in text.replace("\r\n", ""),
          "CSV lines end in CRLF")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    check(rows[0] == ["date", "keystrokes", "mouseDistance", "scrollLaps", "mouseClicks"],
          "CSV header")
    # The histories here are from before clicks: every day reads with none.
    check(all(r[4] == "0" for r in rows[1:]), "CSV clicks of older files are 0")
    return [(r[0], int(r[1]), float(r[2]), int(r[3])) for r in rows[1:]]


def read_json(raw):
    doc = json.loads(raw.decode("utf-8"))
    check(all(d["mouseClicks"] == 0 for d in doc["days"]), "JSON clicks of older files are 0")
    return [(d["date"], d["keystrokes"], float(d["mouseDistance"]), d["scrollLaps"])
            for d in doc["days"]], doc


def main():
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        os.makedirs(data)

        # --help, --version, mistakes.
        r = run(["--help"], data)
        check(r.returncode == 0 and b"--export" in r.stdout, "--help")
        r = run(["--version"], data)
        check(r.returncode == 0 and r.stdout.startswith(b"Kelpling "), "--version")
        for bad in (["--bogus"], ["--export", "xml"], ["--export", "csv", "a", "b"], ["file"],
                    ["--device", "this"], ["--export", "csv", "--device", "every"],
                    ["--json"], ["--today", "--export", "csv"]):
            r = run(bad, data)
            check(r.returncode == 2 and b"Usage:" in r.stderr and not r.stdout,
                  "usage and exit 2 for %s" % bad)

        for locale in ("C.UTF-8", "de_DE.UTF-8"):
            for name, history in HISTORIES.items():
                label = "%s, %s" % (name, locale)
                home = os.path.join(tmp, "%s-%d" % (locale, len(label)), name.replace(" ", "_"))
                store = os.path.join(home, "Kelpling")
                os.makedirs(store)
                if history is not None:
                    with open(os.path.join(store, "activity_history.json"), "w") as f:
                        json.dump(history, f)
                with open(os.path.join(store, "hourly_activity.json"), "w") as f:
                    json.dump({"date": TODAY, "hourlyMetrics": {
                        "9": {"keystrokes": 7, "mouseDistance": 12.5, "scrollLaps": 1}}}, f)
                before = folder_state(home)
                env = {"LC_ALL": locale, "LANG": locale, "LC_NUMERIC": locale}

                out_csv = os.path.join(tmp, "out.csv")
                r = run(["--export", "csv", out_csv], home, env)
                check(r.returncode == 0, "csv export exits 0: " + label)
                with open(out_csv, "rb") as f:
                    check(read_csv(f.read()) == expected_rows(name, history),
                          "CSV reads back: " + label)
                r = run(["--export", "JSON"], home, env)
                check(r.returncode == 0, "json export exits 0: " + label)
                rows, doc = read_json(r.stdout)
                check(rows == expected_rows(name, history), "JSON reads back: " + label)
                hours = doc.get("today", {}).get("hours", [])
                check(doc.get("today", {}).get("date") == TODAY and len(hours) == 24 and
                      hours[9] == {"hour": 9, "keystrokes": 7, "mouseDistance": 12.5,
                                   "scrollLaps": 1, "mouseClicks": 0},
                      "JSON has today's hours: " + label)
                # Today's counts: the hourly file's hours of today (no history here holds today).
                r = run(["--today", "--json"], home, env)
                check(r.returncode == 0 and json.loads(r.stdout.decode("utf-8")) == {
                    "date": TODAY, "keystrokes": 7, "mouseDistance": 12.5, "scrollLaps": 1,
                    "mouseClicks": 0}, "--today --json: " + label)
                r = run(["--today"], home, env)
                check(r.returncode == 0 and r.stdout.decode("utf-8") ==
                      "%s: 7 keystrokes, 0 clicks, 13 points of travel, 1 scroll laps\n" % TODAY,
                      "--today: " + label)
                check(folder_state(home) == before, "no data file written: " + label)

        # A sync folder: every computer added up (this one's own folder in it is never counted
        # twice), each computer's days in JSON, this computer alone with --device this.
        home = os.path.join(tmp, "synced")
        store = os.path.join(home, "Kelpling")
        sync = os.path.join(tmp, "Sync")
        me, other, broken = ("11111111-1111-4111-8111-111111111111",
                             "22222222-2222-4222-8222-222222222222",
                             "33333333-3333-4333-8333-333333333333")
        os.makedirs(store)
        with open(os.path.join(store, "activity_history.json"), "w") as f:
            json.dump([record("2024-05-01", 42, 1000.0, 1)], f)
        os.makedirs(os.path.join(home, ".config", "Kelpling"))
        with open(os.path.join(home, ".config", "Kelpling", "Kelpling.conf"), "w") as f:
            f.write("[General]\nsyncFolder=%s\nsyncDeviceId=%s\n" % (sync, me))
        for device, days in ((me, [record("2024-05-01", 40, 900.0, 1)]),
                             (other, [record("2024-05-01", 8, 0.5, 0),
                                      record("2024-05-02", 3, 0.0, 0)]),
                             (broken, None)):
            folder = os.path.join(sync, "Kelpling", "devices", device)
            os.makedirs(folder)
            with open(os.path.join(folder, "device.json"), "w") as f:
                json.dump({"id": device, "name": "pc-" + device[:2],
                           "updated": "2026-12-16T10:00:00Z"}, f)
            with open(os.path.join(folder, "activity_history.json"), "w") as f:
                f.write(json.dumps(days) if days is not None else "[{")
        r = run(["--export", "csv"], home)
        check(r.returncode == 0 and b"left out a damaged computer folder" in r.stderr,
              "all computers: exit 0, the damaged folder said")
        check(read_csv(r.stdout) == [("2024-05-01", 50, 1000.5, 1), ("2024-05-02", 3, 0.0, 0)],
              "all computers: CSV of the sums")
        r = run(["--export", "json", "--device", "all"], home)
        rows, doc = read_json(r.stdout)
        check(rows == [("2024-05-01", 50, 1000.5, 1), ("2024-05-02", 3, 0.0, 0)],
              "all computers: JSON of the sums")
        devices = {d["id"]: [(x["date"], x["keystrokes"]) for x in d["days"]]
                   for d in doc.get("devices", [])}
        check(devices == {me: [("2024-05-01", 42)],
                          other: [("2024-05-01", 8), ("2024-05-02", 3)]},
              "all computers: each computer's days in JSON")
        r = run(["--export", "csv", "--device", "this"], home)
        check(read_csv(r.stdout) == [("2024-05-01", 42, 1000.0, 1)], "--device this")
        # Today: this computer's day and every computer's, the other's folder counted once.
        with open(os.path.join(store, "activity_history.json"), "w") as f:
            json.dump([record("2024-05-01", 42, 1000.0, 1), record(TODAY, 5, 2.5, 0)], f)
        with open(os.path.join(sync, "Kelpling", "devices", other, "activity_history.json"),
                  "w") as f:
            json.dump([record(TODAY, 3, 1.0, 2)], f)
        r = run(["--today", "--json"], home)
        doc = json.loads(r.stdout.decode("utf-8")) if r.returncode == 0 else {}
        check(doc.get("keystrokes") == 5 and doc.get("allComputers") == {
            "date": TODAY, "keystrokes": 8, "mouseDistance": 3.5, "scrollLaps": 2,
            "mouseClicks": 0}, "--today --json with a sync folder: %r" % doc)
        r = run(["--today"], home)
        check(r.stdout.decode("utf-8").endswith(
            "; all computers: 8 keystrokes, 0 clicks, 4 points of travel, 2 scroll laps\n"),
              "--today with a sync folder")

        # A file that cannot be written; a history that cannot be read.
        r = run(["--export", "csv", os.path.join(tmp, "missing-folder", "x.csv")], data)
        check(r.returncode == 1 and b"cannot write" in r.stderr, "unwritable FILE: exit 1")
        bad = os.path.join(tmp, "bad", "Kelpling")
        os.makedirs(bad)
        with open(os.path.join(bad, "activity_history.json"), "w") as f:
            f.write("[{")
        r = run(["--export", "json"], os.path.dirname(bad))
        check(r.returncode == 1 and b"cannot export" in r.stderr and not r.stdout,
              "unreadable history: exit 1")

    if FAILURES:
        print("%d checks failed" % len(FAILURES), file=sys.stderr)
        return 1
    print("cli: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
