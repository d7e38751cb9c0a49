#!/usr/bin/env python3
"""The accent colour dialog and the diagnostics page as a user reaches them, from the settings
tab, with real couchwave processes: a colour picked and then cancelled leaves the stored colour
as it was; the network log shows the lines of a scan of a paired device and Copy puts them on
the display's clipboard; after a confirmed reset a command from the paired device is carried
out but stored nowhere, and the next start is a first start. Each flow runs in a process of its
own:

    accent_diagnostics_flows_test.py --app build/bin/couchwave \
        AccentDiagnosticsFlows.test_a_cancelled_pick_leaves_the_stored_colour
"""

import argparse
import json
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402
# Two instances paired by seeding their stores, as the devices tab's flows pair them.
import devices_flows_test as devices  # noqa: E402
from devices_flows_test import stored  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
APP = None
WIDE = (1000, 760)
HOME_PREFERENCES = {"version": 2, "welcome_completed": True}
ROW_ROLES = ("push button", "list item")
# A colour of no palette family's main swatch, so the one picked is a change.
STORED_COLOR = 0xFF388E3C
PICKED_SWATCH = "F44336"
# How long a row may take to show before the page is turned.
ROW_LIMIT = 8.0


def texts():
    with open(os.path.join(SOURCE_DIR, "assets/i18n/en.json"), encoding="utf-8") as f:
        return json.load(f)


TR = texts()


def started(desktop, **kwargs):
    preferences = dict(HOME_PREFERENCES)
    preferences.update(kwargs.pop("preferences", {}))
    app = desktop.start_app(executable=APP, preferences=preferences, **kwargs)
    app.window()
    robot.wait_until(app.server_started, "the server to start", robot.START_LIMIT)
    return app


def restarted(app):
    app.stop()
    app._root = None
    app.start()
    app.window()
    return app


def volume_up(app, sender):
    """Sends Volume up to `app` as its paired `sender` does, its certificate presented; the status."""
    return devices.https(app, "/velkor/remote/media/volume-up", {"pairId": "a-of-b", "action": "volumeUp", "ts": 0},
                         identity=sender)


def clipboard(app):
    """The display's clipboard as another program reads it; None while nobody holds it."""
    read = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=app.env, capture_output=True,
                          timeout=10)
    return read.stdout.decode("utf-8", "replace") if read.returncode == 0 else None


# Acting on the screens

LOG_TIME = re.compile(r"^\[\d\d:\d\d:\d\d\] $")


def log_rows(app):
    """The network log's lines as the page shows them: (time, text), the time bracketed."""
    labels = [robot._text_of(a) or a.name or "" for a in app.find_all("label")]
    return [(time, text) for time, text in zip(labels, labels[1:]) if LOG_TIME.match(time) and not LOG_TIME.match(text)]

def showing_named(app, name, roles):
    return next((a for a in app.showing() if robot._role(a) in roles and a.name == name), None)


def scroll(app, clicks):
    """Turns the wheel over the middle of the window (down for positive clicks), the window
    brought to the front first so that no other one takes the wheel."""
    subprocess.run(["xdotool", "windowactivate", "--sync", app.x_window()], env=app.env, capture_output=True)
    x, y, w, h = robot.extents(app.window())
    button = "5" if clicks > 0 else "4"
    # No --sync: it would wait forever when the pointer is already there.
    subprocess.run(["xdotool", "mousemove", str(x + w // 2 + 100), str(y + h // 2), "click",
                    "--repeat", str(abs(clicks)), "--delay", "40", button], env=app.env, check=True,
                   capture_output=True)


def scrolled_to(app, name, roles=ROW_ROLES):
    """The control named `name`, the page turned down until it shows; None when it never does."""
    found = robot.poll(lambda: showing_named(app, name, roles), ROW_LIMIT)
    for clicks in [3] * 12:
        if found is not None:
            break
        scroll(app, clicks)
        found = robot.poll(lambda: showing_named(app, name, roles), 0.5)
    return found


def settings_row(app, name):
    """The settings tab's row named `name`, scrolled into view; None when the tab has no such row."""
    destinations = [a for a in app.find_all("list item") if a.name == TR["home"]["settings"]]
    if not destinations:
        raise robot.RobotError("no settings destination; showing: %s" % app.describe_showing())
    app.press(destinations[0])
    return scrolled_to(app, name)


class AccentDiagnosticsFlows(unittest.TestCase):
    def open_row(self, app, name):
        row = settings_row(app, name)
        self.assertIsNotNone(row, "the settings tab has no %r row; showing: %s" % (name, app.describe_showing()))
        self.assertTrue(robot._has_state(row, robot.pyatspi.STATE_ENABLED), "the %r row is disabled" % name)
        app.press(row)

    def assertNoQmlWarnings(self, *apps):
        for app in apps:
            self.assertEqual(app.qml_warnings(), [])

    def test_a_cancelled_pick_leaves_the_stored_colour(self):
        with robot.Desktop() as desktop:
            app = started(desktop, preferences={"primary_color": STORED_COLOR})
            app.resize(*WIDE)
            self.open_row(app, TR["appearance"]["accentColor"])
            dialog = robot.wait_until(
                lambda: next((a for a in app.showing() if robot._role(a) == "dialog"
                              and a.name == TR["appearance"]["accentColor"]), None),
                lambda: "the accent colour dialog; showing: %s" % app.describe_showing())
            app.wait_until_still(dialog)
            # A pick is stored at once, so the window recolours while the user chooses.
            app.press(app.find("push button", PICKED_SWATCH, within=dialog))
            robot.wait_until(lambda: stored(app).get("primary_color") == 0xFFF44336, "the picked colour to be stored")
            app.press(app.find("push button", TR["common"]["cancel"], within=dialog))
            robot.wait_until(lambda: not [a for a in app.find_all("dialog") if a.name == TR["appearance"]["accentColor"]],
                             "the dialog to close")
            robot.wait_until(lambda: stored(app).get("primary_color") == STORED_COLOR,
                             lambda: "the stored colour to be %08X again; it is %r"
                             % (STORED_COLOR, stored(app).get("primary_color")))
            # It stays so after a restart.
            restarted(app)
            robot.wait_until(app.server_started, "the server to start again", robot.START_LIMIT)
            self.assertEqual(stored(app).get("primary_color"), STORED_COLOR)
            self.assertNoQmlWarnings(app)

    def test_the_log_copy_and_a_reset(self):
        with robot.Desktop() as desktop:
            alpha, beta = devices.first_start(desktop, "Alpha", "Beta")
            devices.pair(alpha, beta)
            alpha.resize(*WIDE)
            self.open_row(alpha, TR["settings"]["networkLogInfo"])
            alpha.press(alpha.find("page tab", TR["log"]["title"]))
            # Alpha's scan at its start: it announces itself and finds its paired Beta.
            scan = ("[UDP] Announcement to ", "[TCP] Discovered Beta, 127.0.0.1")
            robot.wait_until(lambda: all(any(text.startswith(start) for _, text in log_rows(alpha)) for start in scan),
                             lambda: "the scan's lines; the log shows %s" % log_rows(alpha))
            shown = log_rows(alpha)

            alpha.press(alpha.find("push button", TR["common"]["copy"]))
            # Every line shown, with its time, as the clipboard's own line (the log may grow meanwhile).
            robot.wait_until(lambda: set(time + text for time, text in shown) <= set((clipboard(alpha) or "").split("\n")),
                             lambda: "the shown lines %s on the clipboard; it holds %r" % (shown, clipboard(alpha)))

            # Before the reset a received command is stored in the history.
            self.assertNotIn(volume_up(alpha, beta), (401, 403))
            robot.wait_until(lambda: stored(alpha).get("history"), "the command to be stored")

            alpha.press(alpha.find("page tab", TR["systemInfo"]["title"]))
            reset = scrolled_to(alpha, TR["common"]["reset"], ("push button",))
            self.assertIsNotNone(reset, "no Reset button; showing: %s" % alpha.describe_showing())
            alpha.press(reset)
            confirm = robot.wait_until(
                lambda: next((a for a in alpha.showing() if robot._role(a) == "dialog"
                              and a.name == TR["settings"]["resetConfirm"]), None),
                lambda: "the reset question; showing: %s" % alpha.describe_showing())
            alpha.press(alpha.find("push button", TR["common"]["ok"], within=confirm))
            robot.wait_until(lambda: stored(alpha) == {}, lambda: "an empty store; it holds %s" % stored(alpha))

            # The command is still answered (the devices are in memory), its entry written nowhere,
            # not even when the process ends.
            self.assertNotIn(volume_up(alpha, beta), (401, 403))
            self.assertEqual(stored(alpha), {})

            # The next start is a first start: the onboarding shows.
            restarted(alpha)
            alpha.find("push button", TR["common"]["next"], timeout=robot.START_LIMIT)
            self.assertNotIn("history", stored(alpha))
            self.assertNoQmlWarnings(alpha, beta)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args, rest = parser.parse_known_args()
    APP = devices.APP = args.app
    unittest.main(argv=[sys.argv[0]] + rest)
