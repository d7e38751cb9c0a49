#!/usr/bin/env python3
"""Pairing and remote control between two real couchwave processes, A and B, on one private
desktop: A pairs with B by its address and B's user approves or declines; A's panel for B
plays and pauses B's MPRIS test player, moves the volume and mute of B's PulseAudio null sink,
opens a URL and a file of B's media folder through B's stand-in opener, and says B is offline
once B has stopped. A flow that
reads the accessibility tree runs in a process of its own:

    pair_and_control_test.py --app build/bin/couchwave --player build/bin/couchwave-test-player \
        PairAndControl.test_pair_by_address
"""

import argparse
import os
import re
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

APP = None
PLAYER = None
SCREENSHOTS = None
THEME = "light"
PLAYER_NAME = "couchwave_robot"
NULL_SINK = "couchwave_robot_sink"
POLL_INTERVAL = 2.0  # seconds between the panel's reads of the target's state
# The panel's probe of a target that did not answer waits at most this long.
PROBE_LIMIT = 2.0
TEXTS = robot.load_texts("en")


def text(path, **values):
    return robot.tr(TEXTS, path, **values)


class Audio:
    """A PulseAudio server of the desktop's own, with one null sink as its default output."""

    def __init__(self, desktop):
        self.folder = os.path.join(desktop.folder, "pulse")
        os.makedirs(self.folder, mode=0o700, exist_ok=True)
        socket = os.path.join(self.folder, "native")
        env = dict(desktop.env)
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"):
            env[key] = self.folder
        self.server = "unix:" + socket
        self.env = {"PULSE_SERVER": self.server, "PULSE_COOKIE": os.path.join(self.folder, "cookie")}
        env.update(self.env)
        self._log = open(os.path.join(self.folder, "pulseaudio.log"), "wb")
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--system=false", "--use-pid-file=false", "--exit-idle-time=-1",
             "--disallow-exit", "--disable-shm=true", "--log-target=stderr",
             "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % socket,
             "--load=module-null-sink sink_name=%s" % NULL_SINK],
            env=env, stdout=subprocess.DEVNULL, stderr=self._log)
        self._pactl_env = env
        robot.wait_until(lambda: self.pactl("get-default-sink") == NULL_SINK, "pulseaudio to start", robot.START_LIMIT)

    def pactl(self, *args):
        done = subprocess.run(["pactl", "--server=" + self.server] + list(args), env=self._pactl_env,
                              capture_output=True, text=True)
        return done.stdout.strip() if done.returncode == 0 else None

    def volume(self):
        """The sink's volume in percent (its first channel)."""
        found = re.search(r"(\d+)%", self.pactl("get-sink-volume", NULL_SINK) or "")
        return int(found.group(1)) if found else None

    def muted(self):
        return (self.pactl("get-sink-mute", NULL_SINK) or "").endswith("yes")

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self._log.close()


def stand_in_opener(app):
    """Puts a stand-in xdg-open first on B's PATH, which the desktop opens web addresses and
    files with; it writes what it was given to a file instead of opening anything."""
    opened = os.path.join(app.folder, "opened")
    folder = os.path.join(app.folder, "bin")
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "xdg-open")
    with open(script, "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >> "%s"\n' % opened)
    os.chmod(script, stat.S_IRWXU)
    app.env["PATH"] = folder + os.pathsep + app.env.get("PATH", os.defpath)
    return opened


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


class PairAndControl(unittest.TestCase):
    def setUp(self):
        self.desktop = robot.Desktop()
        self.desktop.start()
        self.addCleanup(self.desktop.close)

    def start(self, alias, **extra):
        preferences = dict(robot.HOME_PREFERENCES, alias=alias, theme_mode=THEME)
        preferences.update(extra)
        return self.desktop.add_app(executable=APP, preferences=preferences)

    def running(self, **b_preferences):
        """A and B running; B with a stand-in opener (what B opened is listed in `b.opened`)."""
        a, b = self.start("Alpha"), self.start("Bravo", **b_preferences)
        b.opened = stand_in_opener(b)
        self.run_app(a)
        self.run_app(b)
        return a, b

    def paired(self, **b_preferences):
        """A and B paired through the screens; B with a stand-in opener (what B opened is listed
        in `b.opened`)."""
        def give_b_an_opener(a, b):
            b.opened = stand_in_opener(b)
        return robot.start_paired(self.desktop, APP, TEXTS, ("Alpha", "Bravo"), prepare=give_b_an_opener,
                                  preferences={"Bravo": b_preferences}, theme=THEME)

    def panel_for_b(self, **b_preferences):
        """A paired with B, and A's panel for B open."""
        a, b = self.paired(**b_preferences)
        robot.open_remote_panel(a, b, TEXTS)
        return a, b

    def run_app(self, app):
        app.start()
        app.wait_server()
        app.wait_for_text(text("devices.nearbyDevices"), timeout=robot.START_LIMIT)

    def shot(self, app, name, still):
        """A picture of A's window once `still`, a control of the screen, has stopped moving."""
        if SCREENSHOTS:
            # B's window came to the front for its pairing page and stands over A's.
            app.picture(os.path.join(SCREENSHOTS, "%s-%s.png" % (name, THEME)), still)

    def assert_no_qml_warnings(self, *apps):
        for app in apps:
            self.assertEqual(app.qml_warnings(), [])

    def test_pair_by_address(self):
        a, b = self.paired()
        self.assertEqual(a.stored_devices()[0]["alias"], "Bravo")
        self.assertEqual(b.stored_devices()[0]["alias"], "Alpha")
        self.assert_no_qml_warnings(a, b)

    def test_decline_and_escape_decline_at_once(self):
        a, b = self.running()
        robot.request_pairing(a, b, TEXTS)
        b.press(b.find("push button", text("pairing.decline")))
        a.wait_for_text(text("pairing.requestDeclined", device="Bravo"))

        robot.request_pairing(a, b, TEXTS)
        started = time.monotonic()
        b.press_key("Escape")
        a.wait_for_text(text("pairing.requestDeclined", device="Bravo"))
        self.assertLess(time.monotonic() - started, robot.WAIT_LIMIT)
        self.assertEqual(a.stored_devices(), [])
        self.assert_no_qml_warnings(a, b)

    def test_control_plays_pauses_and_moves_the_sink(self):
        audio = Audio(self.desktop)
        self.addCleanup(audio.close)
        self.desktop.env.update(audio.env)
        player = robot.TestPlayer(self.desktop, PLAYER, PLAYER_NAME)
        self.addCleanup(player.close)
        # A player that shows a track is what the desktop reports as playing now.
        player.set_track("Song", "Singer")
        player.set_status("Paused")
        a, b = self.panel_for_b()

        # The poll shows B's player paused: the button offers "Play".
        play = a.find("push button", text("actions.play"))
        self.shot(a, "remote-panel-paused", play)
        a.press(play)
        a.wait_for_text(text("commandSent.play", device="Bravo"))
        robot.wait_until(lambda: player.status() == "Playing", "B's player to play")
        self.shot(a, "remote-panel-playing", a.find("push button", text("actions.pause")))
        a.press(a.find("push button", text("actions.pause")))
        a.wait_for_text(text("commandSent.pause", device="Bravo"))
        robot.wait_until(lambda: player.status() == "Paused", "B's player to pause")

        before = audio.volume()
        a.press(a.find("push button", text("actions.volumeDown")))
        robot.wait_until(lambda: audio.volume() < before, "B's sink to get quieter")
        lowered = audio.volume()
        a.press(a.find("push button", text("actions.volumeUp")))
        robot.wait_until(lambda: audio.volume() > lowered, "B's sink to get louder")
        self.assertFalse(audio.muted())
        a.press(a.find("push button", text("actions.mute")))
        robot.wait_until(audio.muted, "B's sink to be muted")
        a.press(a.find("push button", text("actions.unmute")))
        robot.wait_until(lambda: not audio.muted(), "B's sink to be unmuted")
        self.assert_no_qml_warnings(a, b)

    def test_open_url_reaches_the_stand_in_browser(self):
        a, b = self.panel_for_b()
        opened = b.opened

        a.press(a.find("push button", text("actions.openUrl")))
        a.type_into(a.find("text", "https://"), "http://example.test/page")
        a.press(a.find("push button", text("common.ok")))
        a.wait_for_text(text("commandSent.openUrl", url="example.test/page", device="Bravo"))
        robot.wait_until(lambda: read_lines(opened) == ["http://example.test/page"], "B's browser to open the URL")

        a.press(a.find("push button", text("actions.openUrl")))
        a.type_into(a.find("text", "https://"), "ftp://x")
        a.press(a.find("push button", text("common.ok")))
        a.wait_for_text(text("remote.enterValidUrl"))
        self.assertEqual(read_lines(opened), ["http://example.test/page"])
        self.assert_no_qml_warnings(a, b)

    def test_open_file_lists_bs_media_folder_and_b_opens_the_chosen_file(self):
        media = os.path.join(self.desktop.folder, "b-media")
        os.makedirs(media)
        for name in ("Concert.mkv", "Podcast.mp3"):
            with open(os.path.join(media, name), "wb") as f:
                f.write(b"\0" * 1024)
        a, b = self.panel_for_b(media_folders=[media])
        opened = b.opened

        a.press(a.find("push button", text("files.openFile")))
        self.assertIsNone(robot.steady(lambda: a._first(None, lambda n: n.name == text("actions.previousTrack"))),
                          "the panel steps aside while the browser is open")
        row = self.concert_row(a)
        self.shot(a, "file-browser-from-panel", row)
        a.press(row)
        a.wait_for_text(text("commandSent.openFile", name="Concert.mkv", device="Bravo"))
        # The panel, which stepped aside for the browser, is back, its buttons pressable again.
        a.find("push button", text("actions.previousTrack"))
        robot.wait_until(lambda: read_lines(opened) == ["file://" + os.path.join(os.path.realpath(media), "Concert.mkv")],
                         lambda: "B to open the file; it opened %s" % read_lines(opened))
        a.press(a.find("push button", text("files.openFile")))
        self.concert_row(a)
        # Escape closes the browser, and then the panel it came back to.
        a.press_key("Escape")
        self.shot(a, "remote-panel-after-browser", a.find("push button", text("actions.previousTrack")))
        a.press_key("Escape")
        robot.wait_until(
            lambda: robot.steady(lambda: a._first(None, lambda n: n.name == text("actions.previousTrack"))) is None,
            lambda: "Escape to close the panel; showing: %s" % a.describe_showing())
        self.assert_no_qml_warnings(a, b)

    def concert_row(self, a):
        return robot.wait_until(
            lambda: robot.steady(lambda: next((n for n in a.controls() if n.name.startswith("Concert")), None)),
            lambda: "B's file in A's file browser; showing: %s" % a.describe_showing())

    def test_a_stopped_device_shows_offline_within_two_polls(self):
        a, b = self.panel_for_b()
        a.find("push button", text("actions.previousTrack"))
        b.stop()
        stopped = time.monotonic()
        a.wait_for_text(text("devices.deviceOffline"))
        # Two polls, and the probe of the first one that went unanswered.
        self.assertLess(time.monotonic() - stopped, 2 * POLL_INTERVAL + 2 * PROBE_LIMIT + 1.0)
        self.assert_no_qml_warnings(a)


def main():
    global APP, PLAYER, SCREENSHOTS, THEME
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--player", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--theme", default="light")
    options, rest = parser.parse_known_args()
    APP, PLAYER, SCREENSHOTS, THEME = options.app, options.player, options.screenshots, options.theme
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
