#!/usr/bin/env python3
"""The history tab as a user meets it, with two real couchwave instances, A and B, paired by
seeding both stores. A's commands go out through A's own command client (the sender tool,
run with A's store between two runs of A), so both histories hold them as the app records
them; B has a test media player. One flow per process (the accessibility bus is bound once
per process):

    history_flows_test.py --app build/bin/couchwave --sender build/bin/couchwave_command_sender \
        --player build/bin/couchwave-test-player HistoryFlows.test_sent_commands_show_on_both_sides
"""

import argparse
import datetime
import json
import os
import re
import subprocess
import sys
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
APP = SENDER = PLAYER = None
PLAYER_NAME = "robot"
PLAYER_SERVICE = "org.mpris.MediaPlayer2." + PLAYER_NAME
URL = "https://www.example.com/watch?v=1"
SEND_LIMIT = 60.0  # seconds for the sender's start-up and commands on a loaded machine

with open(os.path.join(SOURCE_DIR, "assets/i18n/en.json"), encoding="utf-8") as f:
    EN = json.load(f)


def preferences_path(app):
    return os.path.join(app.env["XDG_CONFIG_HOME"], "couchwave", "preferences.json")


def read_preferences(app):
    with open(preferences_path(app), encoding="utf-8") as f:
        return json.load(f)


def stored_history(app):
    return [json.loads(text) for text in read_preferences(app).get("history", [])]


def record_of(peer, own_id, peer_id, allow_open_url=True):
    """The stored paired record of `peer`: this side's id for it and the peer's id for this side."""
    grants = {"allowPlayback": True, "allowVolume": True, "allowOpenUrl": allow_open_url,
              "allowOpenFile": True, "allowFullScreen": True, "remoteAllowPlayback": True,
              "remoteAllowVolume": True, "remoteAllowOpenUrl": True, "remoteAllowOpenFile": True,
              "remoteAllowFullScreen": True}
    record = {"id": own_id, "fingerprint": peer.fingerprint, "ip": "127.0.0.1", "port": peer.port,
              "alias": peer.alias, "deviceType": "linux", "deviceModel": "Linux", "pairId": peer_id}
    record.update(grants)
    return json.dumps(record)


def restart(app):
    app.stop()
    app._root = None
    app.start()
    robot.wait_until(app.server_started, "the server to start again", robot.START_LIMIT)


class Pair:
    """A and B, each started once to make its identity, then paired in both stores and started
    again. B lets A do everything but open URLs, so an open-URL command is refused there."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.a = self._first_run("Desk A")
        self.b = self._first_run("Desk B")
        a_id, b_id = str(uuid.uuid4()), str(uuid.uuid4())
        self._seed(self.a, record_of(self.b, a_id, b_id))
        self._seed(self.b, record_of(self.a, b_id, a_id, allow_open_url=False))

    def _first_run(self, alias):
        app = self.desktop.start_app(executable=APP, preferences={"version": 2, "welcome_completed": True,
                                                                   "alias": alias})
        robot.wait_until(app.server_started, "the server of %s to start" % alias, robot.START_LIMIT)
        app.stop()
        app.alias = alias
        app.fingerprint = robot.wait_until(lambda: read_preferences(app).get("fingerprint"),
                                           "the identity of %s" % alias)
        return app

    @staticmethod
    def _seed(app, record):
        stored = read_preferences(app)
        stored["devices"] = [record]
        with open(preferences_path(app), "w", encoding="utf-8") as f:
            json.dump(stored, f)

    def start_b(self):
        restart(self.b)

    def send_from_a(self, *actions):
        """A's commands to B, through A's command client; A does not run meanwhile."""
        sent = subprocess.run([SENDER] + list(actions), env=self.a.env, capture_output=True, text=True,
                              timeout=SEND_LIMIT)
        return sent.stdout

    def start_a(self):
        restart(self.a)


class Player:
    """The project's MPRIS test player on the desktop's session bus."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.process = robot._start([PLAYER, PLAYER_NAME, "Robot Player"], desktop.env,
                                    log=subprocess.DEVNULL)
        robot.wait_until(lambda: self.status() is not None, "the test player on the bus", robot.START_LIMIT)

    def status(self):
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + PLAYER_SERVICE,
                                "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                                "string:org.mpris.MediaPlayer2.Player", "string:PlaybackStatus"],
                               env=self.desktop.env, capture_output=True, text=True)
        found = re.search(r'string "(\w+)"', reply.stdout)
        return found.group(1) if found else None

    def stop(self):
        robot._stop(self.process)


def open_history(app):
    """Chooses the history tab in the side panel and waits for the tab's page."""
    app.window()
    app.press(app.find("list item", EN["home"]["history"]))
    return app.find("panel", EN["home"]["history"])


def rows(app):
    """The showing history rows: (node, title, subtitle)."""
    return [(node, node.name, node.description or "") for node in app.find_all("list item")
            if node.description and " • " in node.description]


def row_titled(app, title):
    return robot.wait_until(lambda: next((r for r in rows(app) if r[1] == title), None),
                            lambda: "a row %r; rows: %s" % (title, [(r[1], r[2]) for r in rows(app)]))


def today_pattern():
    now = datetime.datetime.now()
    return r"%d/%d/%d \d{1,2}:\d{2}\s?[AP]M$" % (now.month, now.day, now.year)


def press_named(app, role, name, within=None):
    app.press(app.find(role, name, within=within))


class HistoryFlows(unittest.TestCase):
    def setUp(self):
        self.desktop = robot.Desktop()
        self.desktop.__enter__()
        self.player = Player(self.desktop)
        self.pair = Pair(self.desktop)

    def tearDown(self):
        try:
            for app in (self.pair.a, self.pair.b):
                warnings = app.qml_warnings() if app.process else []
                self.assertEqual(warnings, [], "QML warnings of %s" % app.alias)
        finally:
            self.player.stop()
            self.desktop.close()

    def sent(self, *actions):
        self.pair.start_b()
        output = self.pair.send_from_a(*actions)
        for action in actions:
            self.assertIn(action, output)
        self.pair.start_a()
        return output

    def test_sent_commands_show_on_both_sides(self):
        output = self.sent("next", "previous")
        self.assertIn("SENT next", output)
        self.assertIn("SENT previous", output)
        labels = EN["actions"]
        # No control shows a hover in the pictures.
        self.desktop.park_pointer()
        for app, peer, arrow in ((self.pair.a, self.pair.b, "↑"), (self.pair.b, self.pair.a, "↓")):
            open_history(app)
            # One paired device: its chip is the filter, and the rows leave out its name.
            app.find("list item", peer.alias)
            for title in (labels["nextTrack"], labels["previousTrack"]):
                _, _, subtitle = row_titled(app, title)
                parts = subtitle.split(" • ")
                self.assertIn(arrow, parts, subtitle)
                self.assertRegex(parts[-1], today_pattern())
            app.screenshot(os.path.join(SCREENSHOTS, "history-flow-%s.png" % app.alias.replace(" ", "").lower()))
            # Both windows share a place: A leaves, so that B's is the one shown.
            app.stop()

    def test_two_selected_entries_are_deleted_for_good(self):
        self.sent("next", "previous", "volumeUp")
        a = self.pair.a
        before = stored_history(a)
        open_history(a)
        labels = EN["actions"]
        row_titled(a, labels["nextTrack"])
        press_named(a, "push button", EN["common"]["select"])
        for title in (labels["nextTrack"], labels["previousTrack"]):
            a.press(row_titled(a, title)[0])
        robot.wait_until(lambda: a.text_showing("2"), "two selected")
        press_named(a, "push button", EN["common"]["delete"])
        press_named(a, "push button", EN["common"]["ok"])
        a.wait_for_text(EN["history"]["deletedPermanently"].replace("{count}", "2"))
        after = robot.wait_until(lambda: (lambda h: h if len(h) == len(before) - 2 else None)(stored_history(a)),
                                 "the store to lose two entries")
        self.assertEqual([e["command"] for e in after], ["volumeUp"])
        self.assertEqual([r[1] for r in rows(a)], [labels["volumeUp"]])

    def test_repeating_an_outgoing_play_pause_toggles_the_player_of_b(self):
        self.sent("playPause")
        robot.wait_until(lambda: self.player.status() == "Playing", "the player to play")
        a = self.pair.a
        open_history(a)
        # Sent without a known player state, the entry reads Play / Pause.
        row = row_titled(a, EN["actions"]["playPause"])[0]
        press_named(a, "push button", EN["common"]["menu"], within=row)
        # A repeat needs B nearby: A lists it once its probe of the paired address answers.
        press_named(a, "menu item", EN["history"]["repeat"])
        a.wait_for_text(EN["commandSent"]["playPause"].replace("{device}", self.pair.b.alias))
        robot.wait_until(lambda: self.player.status() == "Paused", "the player to pause")

    def test_the_details_url_line_copies_the_raw_url(self):
        output = self.sent("openUrl=" + URL)
        self.assertIn("FAILED openUrl", output)  # B does not let A open URLs
        a = self.pair.a
        open_history(a)
        row = row_titled(a, EN["actions"]["openUrl"])[0]
        press_named(a, "push button", EN["common"]["menu"], within=row)
        press_named(a, "menu item", EN["common"]["details"])
        line = a.find("list item", "example.com/watch?v=1")
        a.press(line)
        a.wait_for_text(EN["common"]["copiedToClipboard"])
        clipboard = robot.wait_until(lambda: subprocess.run(
            ["xclip", "-selection", "clipboard", "-o"], env=self.desktop.env, capture_output=True,
            text=True, timeout=10).stdout, "the clipboard to hold text")
        self.assertEqual(clipboard, URL)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sender", required=True)
    parser.add_argument("--player", required=True)
    parser.add_argument("--screenshots", default=os.path.join(SOURCE_DIR, "build/screenshots/robot"))
    args, rest = parser.parse_known_args()
    APP, SENDER, PLAYER, SCREENSHOTS = args.app, args.sender, args.player, args.screenshots
    unittest.main(argv=[sys.argv[0]] + rest)
