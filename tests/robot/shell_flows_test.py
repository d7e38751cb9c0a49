#!/usr/bin/env python3
"""The window shell as a user meets it, with real couchwave processes: closing keeps the app
running in the tray and the tray's "Show Couchwave" brings the window back where it was;
without a tray closing minimizes; Control+Q exits at once with the exit announcement; on small
screens the window and all its controls fit. A flow that reads the accessibility tree runs in
a process of its own:

    shell_flows_test.py --app build/bin/couchwave ShellFlows.test_the_window_fits_an_800x600_screen
"""

import argparse
import os
import ssl
import subprocess
import sys
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

APP = None
EXIT_LIMIT = 1.0  # seconds from Control+Q to the end of the process

def x_windows(app, visible_only=True):
    argv = ["xdotool", "search", "--all"] + (["--onlyvisible"] if visible_only else []) + [
        "--pid", str(app.process.pid), "--name", "^Couchwave$"]
    return subprocess.run(argv, env=app.env, capture_output=True, text=True).stdout.split()


def place_of(app, window):
    out = subprocess.run(["xdotool", "getwindowgeometry", window], env=app.env, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "Position:" in line:
            return line.split("Position:")[1].split()[0]
    return None


def stored_place(app):
    """The window's place and size as the app last stored them; None before it has."""
    try:
        return app.stored().get("window_dimensions")
    except (OSError, ValueError):
        return None  # the store is being replaced


def close_window(app, window):
    """The window manager's close button."""
    subprocess.run(["wmctrl", "-i", "-c", window], env=app.env, check=True, capture_output=True)


def answers_on_its_port(app):
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    url = "https://127.0.0.1:%d/velkor/remote/info" % app.port
    try:
        with urllib.request.urlopen(url, context=context, timeout=5) as reply:
            return reply.status
    except urllib.error.HTTPError as error:
        return error.code


def started(desktop, **kwargs):
    app = desktop.start_app(executable=APP, **kwargs)
    return app.wait_server()


class ShellFlows(unittest.TestCase):
    def test_closing_keeps_the_app_in_the_tray_which_brings_the_window_back_at_its_place(self):
        with robot.Desktop() as desktop:
            panel = robot.TrayPanel(desktop.env["DBUS_SESSION_BUS_ADDRESS"])
            panel.start()
            self.assertTrue(panel.ready.wait(robot.START_LIMIT))
            try:
                app = started(desktop)
                robot.wait_until(lambda: panel.items, "the tray item to register", robot.START_LIMIT)
                window = app.x_window()
                before = stored_place(app)
                subprocess.run(["xdotool", "windowmove", window, "120", "80"], env=app.env, check=True)
                # The place is stored once the window has stopped moving (300 ms after the last move).
                robot.wait_until(lambda: stored_place(app) not in (None, before), "the new place to be stored")
                place = place_of(app, window)

                close_window(app, window)
                robot.wait_until(lambda: not x_windows(app), "the window to go to the tray")
                self.assertIsNone(app.process.poll(), app.output())
                self.assertLess(answers_on_its_port(app), 500)

                self.assertEqual([label for _, label in panel.menu()], ["Show Couchwave", "Quit"])
                panel.choose("Show Couchwave")
                robot.wait_until(lambda: x_windows(app), "the window to come back")
                robot.wait_until(lambda: place_of(app, x_windows(app)[0]) == place,
                                 lambda: "the window at %s, not %s" % (place, place_of(app, x_windows(app)[0])))
            finally:
                panel.stop()

    def test_without_a_tray_closing_minimizes(self):
        with robot.Desktop() as desktop:
            app = started(desktop)
            window = app.x_window()
            close_window(app, window)
            robot.wait_until(lambda: not x_windows(app), "the window to be minimized")
            state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE", "WM_STATE"], env=app.env,
                                   capture_output=True, text=True).stdout
            self.assertIn("Iconic", state)
            self.assertIsNone(app.process.poll(), app.output())

    def test_control_q_exits_at_once_with_the_exit_announcement(self):
        with robot.Desktop() as desktop:
            app = started(desktop)
            window = app.x_window()
            subprocess.run(["xdotool", "windowactivate", "--sync", window], env=app.env, capture_output=True,
                           timeout=robot.XDOTOOL_LIMIT)
            pressed = time.monotonic()
            subprocess.run(["xdotool", "key", "ctrl+q"], env=app.env, check=True)
            code = app.process.wait(robot.WAIT_LIMIT)
            self.assertLess(time.monotonic() - pressed, EXIT_LIMIT + 0.5)
            self.assertEqual(code, 0, app.output())
            self.assertEqual(app.output().count("Exit announcement"), 1, app.output())

    # The accessibility bus is bound once per process: each screen size is a test of its own run.
    def fits_on_screen(self, size):
        with robot.Desktop(size=size) as desktop:
            app = started(desktop)
            frame = app.window()
            app.wait_until_still(frame)
            x, y, w, h = robot.extents(frame)
            self.assertTrue(0 <= x and 0 <= y and x + w <= size[0] and y + h <= size[1],
                            "the window at %d,%d %dx%d on %dx%d" % (x, y, w, h, size[0], size[1]))
            for control in app.controls():
                cx, cy, cw, ch = robot.extents(control)
                self.assertTrue(0 <= cx and 0 <= cy and cx + cw <= size[0] and cy + ch <= size[1],
                                "%s off the %dx%d screen" % (robot.describe(control), size[0], size[1]))

    def test_the_window_fits_an_800x600_screen(self):
        self.fits_on_screen((800, 600))

    def test_the_window_fits_a_480x800_screen(self):
        self.fits_on_screen((480, 800))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args, rest = parser.parse_known_args()
    APP = args.app
    unittest.main(argv=[sys.argv[0]] + rest)
