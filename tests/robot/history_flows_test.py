#!/usr/bin/env python3
"""The history tab as a user meets it, with two real couchwave instances, A and B, that start
with empty stores and pair through A's screens; B has a test media player. A's commands go out
through the buttons of A's remote control for B, or, where the panel cannot send what a flow
needs, through A's own command client (the sender tool, run with A's store between two runs of
A); both histories hold them as the app records them. One flow per process (the accessibility
bus is bound once per process):

    history_flows_test.py --app build/bin/couchwave --sender build/bin/couchwave_command_sender \
        --player build/bin/couchwave-test-player HistoryFlows.test_sent_commands_show_on_both_sides
"""

import argparse
import datetime
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

APP = SENDER = PLAYER = SCREENSHOTS = None
URL = "https://www.example.com/watch?v=1"
SEND_LIMIT = 60.0  # seconds for the sender's start-up and commands on a loaded machine
EN = robot.load_texts("en")


def stored_history(app):
    return [json.loads(text) for text in app.stored().get("history", [])]


def open_history(app):
    """Chooses the history tab in the side panel and waits for the tab's page."""
    app.window()
    app.open_tab(EN["home"]["history"])
    return app.find("panel", EN["home"]["history"])


def rows(app):
    """The showing history rows: (node, title, subtitle)."""
    return [(node, node.name, node.description or "") for node in app.find_all("list item")
            if node.description and " • " in node.description]


def row_titled(app, title):
    return robot.wait_until(lambda: next((r for r in rows(app) if r[1] == title), None),
                            lambda: "a row %r; rows: %s" % (title, [(r[1], r[2]) for r in rows(app)]))


def selection_shown(app):
    """What of selection mode shows: (the selection bar's Cancel, the rows with a check box,
    the rows with their menu button)."""
    listed = rows(app)
    boxes = sum(1 for node, _, _ in listed if app.named(EN["common"]["select"], within=node))
    menus = sum(1 for node, _, _ in listed if app.named(EN["common"]["menu"], within=node))
    bar = app.named(EN["common"]["cancel"], roles=("push button",)) is not None
    return bar, boxes, menus


def wait_selecting(app, selecting):
    """Waits until the tab shows selection mode on (the bar, a check box on every row) or off
    (no bar, a menu button on every row)."""
    def shown():
        bar, boxes, menus = selection_shown(app)
        count = len(rows(app))
        return count and (bar, boxes, menus) == ((True, count, 0) if selecting else (False, 0, count))
    robot.wait_until(shown, lambda: "selection mode to be %s; bar, boxes, menus: %s"
                     % ("on" if selecting else "off", selection_shown(app)))


def today_pattern():
    now = datetime.datetime.now()
    return r"%d/%d/%d \d{1,2}:\d{2}\s?[AP]M$" % (now.month, now.day, now.year)


class HistoryFlows(unittest.TestCase):
    def setUp(self):
        self.desktop = robot.Desktop()
        self.desktop.__enter__()
        self.player = robot.TestPlayer(self.desktop, PLAYER, "robot", "Robot Player")
        self.a, self.b = robot.start_paired(self.desktop, APP, EN, ("Desk A", "Desk B"))

    def tearDown(self):
        try:
            for app in (self.a, self.b):
                warnings = app.qml_warnings() if app.process else []
                self.assertEqual(warnings, [], "QML warnings of %s" % app.alias)
        finally:
            self.player.close()
            self.desktop.close()

    def sent_on_the_panel(self, *buttons):
        """A and B running; on A's remote control for B each of `buttons` pressed (named by
        their keys in the translation table's actions), and its outcome, a success or not,
        awaited in A's history; then the panel closed."""
        robot.open_remote_panel(self.a, self.b, EN)
        for button in buttons:
            count = len(stored_history(self.a)) + 1
            self.a.press(self.a.find("push button", EN["actions"][button]))
            robot.wait_until(lambda: len(stored_history(self.a)) == count, "A to record %s" % button)
        self.a.press_key("Escape")
        robot.wait_until(lambda: not self.a.named(EN["actions"][buttons[0]]), "the remote control to close")

    def sent_by_the_client(self, *actions):
        """A's commands to B through A's command client, while A does not run; then A started
        again. The output: a line per action."""
        self.a.stop()
        output = subprocess.run([SENDER] + list(actions), env=self.a.env, capture_output=True, text=True,
                                timeout=SEND_LIMIT).stdout
        for action in actions:
            self.assertIn(action, output)
        self.a.start()
        self.a.wait_started()
        return output

    def test_sent_commands_show_on_both_sides(self):
        self.sent_on_the_panel("nextTrack", "previousTrack")
        labels = EN["actions"]
        # No control shows a hover in the pictures.
        self.desktop.park_pointer()
        for app, peer, arrow in ((self.a, self.b, "↑"), (self.b, self.a, "↓")):
            open_history(app)
            # One paired device: its chip is the filter, and the rows leave out its name.
            app.find("radio button", peer.alias)
            for title in (labels["nextTrack"], labels["previousTrack"]):
                _, _, subtitle = row_titled(app, title)
                parts = subtitle.split(" • ")
                self.assertIn(arrow, parts, subtitle)
                self.assertRegex(parts[-1], today_pattern())
            app.screenshot(os.path.join(SCREENSHOTS, "history-flow-%s.png" % app.alias.replace(" ", "").lower()))
            # Both windows share a place: A leaves, so that B's is the one shown.
            app.stop()

    def test_selection_mode_ends_by_cancel_by_deleting_and_by_inverting_all(self):
        self.sent_on_the_panel("nextTrack", "previousTrack", "volumeUp", "volumeDown")
        a = self.a
        open_history(a)
        labels = EN["actions"]
        row_titled(a, labels["volumeDown"])
        wait_selecting(a, False)
        # Select, then Cancel: nothing selected, and the tab is as it was.
        a.press_named(EN["common"]["select"], roles=("push button",))
        wait_selecting(a, True)
        a.wait_for_text("0")
        a.press_named(EN["common"]["cancel"], roles=("push button",))
        wait_selecting(a, False)
        # A tap on a row opens its details again.
        a.press(row_titled(a, labels["volumeUp"])[0])
        a.find("push button", EN["history"]["repeat"])
        a.press_key("Escape")
        robot.wait_until(lambda: not a.named(EN["history"]["repeat"], roles=("push button",)), "the details to close")

        # Two selected and deleted: the store loses them, and selecting ends.
        before = stored_history(a)
        a.press_named(EN["common"]["select"], roles=("push button",))
        wait_selecting(a, True)
        for title in (labels["nextTrack"], labels["previousTrack"]):
            a.press(row_titled(a, title)[0])
        robot.wait_until(lambda: a.text_showing("2"), "two selected")
        a.press_named(EN["common"]["delete"], roles=("push button",))
        a.press_named(EN["common"]["ok"], roles=("push button",))
        a.wait_for_text(EN["history"]["deletedPermanently"].replace("{count}", "2"))
        after = robot.wait_until(lambda: (lambda h: h if len(h) == len(before) - 2 else None)(stored_history(a)),
                                 "the store to lose two entries")
        self.assertEqual([e["command"] for e in after], ["volumeDown", "volumeUp"])
        # Newest first, top to bottom (the tree holds the rows in the order they were made).
        self.assertEqual([r[1] for r in sorted(rows(a), key=lambda r: robot.extents(r[0])[1])],
                         [labels["volumeDown"], labels["volumeUp"]])
        wait_selecting(a, False)

        # Everything selected, then inverted: nothing is left selected, and selecting ends.
        a.press_named(EN["common"]["select"], roles=("push button",))
        wait_selecting(a, True)
        a.press_named(EN["common"]["menu"], roles=("push button",))
        a.press(a.find("menu item", EN["common"]["selectAll"]))
        robot.wait_until(lambda: a.text_showing("2"), "both selected")
        a.press_named(EN["common"]["menu"], roles=("push button",))
        a.press(a.find("menu item", EN["common"]["invertSelection"]))
        wait_selecting(a, False)
        self.assertEqual(len(stored_history(a)), 2)

    def test_repeating_an_outgoing_play_pause_toggles_the_player_of_b(self):
        # The client, not the panel: the panel knows B's player state and sends a play or a
        # pause, while this entry must be a Play / Pause sent without a known state.
        self.sent_by_the_client("playPause")
        robot.wait_until(lambda: self.player.status() == "Playing", "the player to play")
        a = self.a
        open_history(a)
        row = row_titled(a, EN["actions"]["playPause"])[0]
        a.press(a.find("push button", EN["common"]["menu"], within=row))
        # A repeat needs B nearby: A lists it once its probe of the paired address answers.
        a.press(a.find("menu item", EN["history"]["repeat"]))
        a.wait_for_text(EN["commandSent"]["playPause"].replace("{device}", self.b.alias))
        robot.wait_until(lambda: self.player.status() == "Paused", "the player to pause")

    def test_the_details_url_line_copies_the_raw_url(self):
        # The client, not the panel: B refuses A's URLs (so nothing opens on this desktop), and
        # A's panel greys out Open URL once it has heard B's grants. B's user takes the grant
        # away in B's permission editor.
        b = self.b
        b.open_tab(EN["home"]["devices"])
        b.press(b.find("list item", self.a.alias))
        editor = b.dialog(self.a.alias)
        b.wait_until_still(editor)
        box = b.find("check box", EN["permissions"]["openUrl"], within=editor)
        b.press(box)
        robot.wait_until(lambda: not robot._has_state(box, robot.pyatspi.STATE_CHECKED), "Open URL to be off")
        b.press_named(EN["common"]["ok"], within=editor)
        robot.wait_until(lambda: b.stored_devices()[0].get("allowOpenUrl", True) is False, "B to store the grant")
        output = self.sent_by_the_client("openUrl=" + URL)
        self.assertIn("FAILED openUrl", output)
        a = self.a
        open_history(a)
        row = row_titled(a, EN["actions"]["openUrl"])[0]
        a.press(a.find("push button", EN["common"]["menu"], within=row))
        a.press(a.find("menu item", EN["common"]["details"]))
        line = a.find("list item", "example.com/watch?v=1")
        a.press(line)
        a.wait_for_text(EN["common"]["copiedToClipboard"])
        clipboard = robot.wait_until(self.desktop.clipboard, "the clipboard to hold text")
        self.assertEqual(clipboard, URL)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sender", required=True)
    parser.add_argument("--player", required=True)
    parser.add_argument("--screenshots", default=os.path.join(robot.SOURCE_DIR, "build/screenshots/robot"))
    args, rest = parser.parse_known_args()
    APP, SENDER, PLAYER, SCREENSHOTS = args.app, args.sender, args.player, args.screenshots
    unittest.main(argv=[sys.argv[0]] + rest)
