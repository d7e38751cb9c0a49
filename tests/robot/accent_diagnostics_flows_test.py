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
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

APP = None
WIDE = (1000, 760)
ROW_ROLES = ("push button", "list item")
# A colour of no palette family's main swatch, so the one picked is a change.
STORED_COLOR = 0xFF388E3C
PICKED_SWATCH = "F44336"
# How long a row may take to show before the page is turned.
ROW_LIMIT = 8.0
TR = robot.load_texts("en")


# Acting on the screens

LOG_TIME = re.compile(r"^\[\d\d:\d\d:\d\d\] $")


def log_rows(app):
    """The network log's lines as the page shows them: (time, text), the time bracketed."""
    labels = [robot._text_of(a) or a.name or "" for a in app.find_all("label")]
    return [(time, text) for time, text in zip(labels, labels[1:]) if LOG_TIME.match(time) and not LOG_TIME.match(text)]


def settings_row(app, name):
    """The settings tab's row named `name`, scrolled into view; None when the tab has no such row."""
    app.open_tab(TR["home"]["settings"])
    return app.scrolled_to(name, ROW_ROLES, ROW_LIMIT)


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
            app = desktop.start_home(APP, preferences={"primary_color": STORED_COLOR})
            app.resize(*WIDE)
            self.open_row(app, TR["appearance"]["accentColor"])
            dialog = app.dialog(TR["appearance"]["accentColor"])
            app.wait_until_still(dialog)
            # A pick is stored at once, so the window recolours while the user chooses.
            app.press(app.find("push button", PICKED_SWATCH, within=dialog))
            robot.wait_until(lambda: app.stored().get("primary_color") == 0xFFF44336, "the picked colour to be stored")
            app.press(app.find("push button", TR["common"]["cancel"], within=dialog))
            robot.wait_until(lambda: not [a for a in app.find_all("dialog") if a.name == TR["appearance"]["accentColor"]],
                             "the dialog to close")
            robot.wait_until(lambda: app.stored().get("primary_color") == STORED_COLOR,
                             lambda: "the stored colour to be %08X again; it is %r"
                             % (STORED_COLOR, app.stored().get("primary_color")))
            # It stays so after a restart.
            app.restart().wait_started()
            self.assertEqual(app.stored().get("primary_color"), STORED_COLOR)
            self.assertNoQmlWarnings(app)

    def test_the_log_copy_and_a_reset(self):
        with robot.Desktop() as desktop:
            alpha, beta = robot.first_start(desktop, APP, "Alpha", "Beta")
            robot.seed_pairing(alpha, beta)
            robot.start_after([beta], alpha)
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
            robot.wait_until(lambda: set(time + text for time, text in shown) <= set((desktop.clipboard() or "").split("\n")),
                             lambda: "the shown lines %s on the clipboard; it holds %r" % (shown, desktop.clipboard()))

            # Before the reset a received command is stored in the history.
            self.assertNotIn(robot.send_volume_up(alpha, beta), (401, 403))
            robot.wait_until(lambda: alpha.stored().get("history"), "the command to be stored")

            alpha.press(alpha.find("page tab", TR["systemInfo"]["title"]))
            reset = alpha.scrolled_to(TR["common"]["reset"], ("push button",), ROW_LIMIT)
            self.assertIsNotNone(reset, "no Reset button; showing: %s" % alpha.describe_showing())
            alpha.press(reset)
            confirm = alpha.dialog(TR["settings"]["resetConfirm"])
            alpha.press(alpha.find("push button", TR["common"]["ok"], within=confirm))
            robot.wait_until(lambda: alpha.stored() == {}, lambda: "an empty store; it holds %s" % alpha.stored())

            # The command is still answered (the devices are in memory), its entry written nowhere,
            # not even when the process ends.
            self.assertNotIn(robot.send_volume_up(alpha, beta), (401, 403))
            self.assertEqual(alpha.stored(), {})

            # The next start is a first start: the onboarding shows.
            alpha.restart().window()
            alpha.find("push button", TR["common"]["next"], timeout=robot.START_LIMIT)
            self.assertNotIn("history", alpha.stored())
            self.assertNoQmlWarnings(alpha, beta)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args, rest = parser.parse_known_args()
    APP = args.app
    unittest.main(argv=[sys.argv[0]] + rest)
