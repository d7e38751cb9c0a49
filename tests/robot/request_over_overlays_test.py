#!/usr/bin/env python3
"""A pairing request that comes while the asked device's user has something open: two real
couchwave processes from empty stores, paired through the screens, then A asks B again while B
shows its remote panel, the rename dialog, a confirm dialog, a menu or the drawer. B's request page comes
above it with the focus on Approve; the Escape the user meant for what was open answers
nothing; once B declines, one Escape closes what was open. The Arabic flow leaves pictures of
the media tab, the devices tab and the remote panel. One flow per process:

    request_over_overlays_test.py --app build/bin/couchwave --screenshots build/screenshots/robot \
        RequestOverOverlays.test_the_request_comes_above_what_is_open
"""

import argparse
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

APP = None
SCREENSHOTS = None
TEXTS = robot.load_texts("en")
# The fill of Approve (the theme's approve colour), as the screen shows it.
APPROVE_FILL = "2E7D32"


def text(path, **values):
    return robot.tr(TEXTS, path, **values)


def pixel(app, x, y):
    """The colour the screen shows at (x, y), as RRGGBB."""
    path = os.path.join(app.folder, "pixel.png")
    app.desktop.screenshot(path, crop=(x, y, 1, 1))
    done = subprocess.run(["convert", path, "-format", "%[hex:p{0,0}]", "info:"], capture_output=True, text=True,
                          check=True)
    return done.stdout.strip()[:6].upper()


def focused(node):
    return robot._has_state(node, robot.pyatspi.STATE_FOCUSED)


def showing(app, roles, name):
    """The showing object named `name` in one of `roles`, or None."""
    return robot.steady(lambda: app._first(None, lambda n: robot._role(n) in roles and n.name == name))


class RequestOverOverlays(unittest.TestCase):
    def test_the_request_comes_above_what_is_open(self):
        with robot.Desktop() as desktop:
            a, b = robot.start_paired(desktop, APP, TEXTS, ("Alpha", "Bravo"))
            # What shows while each is open.
            previous = (("push button",), text("actions.previousTrack"))
            rename = (("dialog",), text("settings.deviceName"))
            confirm = (("dialog",), text("common.deleteNamedConfirm", name="Alpha"))
            menu = (("check menu item", "menu item", "check box"), "Mac")

            def panel():
                robot.open_remote_panel(b, a, TEXTS)

            def rename_dialog():
                b.open_tab(text("home.devices"))
                b.press_named(text("settings.editDeviceName"))

            def confirm_dialog():
                b.open_tab(text("home.devices"))
                b.press_named(text("devices.deleteDevice", device="Alpha"), within=b.find("list item", "Alpha"))

            def filter_menu():
                b.open_tab(text("home.media"))
                b.press_named(text("devices.filterDevices"))

            def drawer():
                b.press_named(text("common.navigationBar"))
            # In the compact layout only the drawer's entries are named so.
            drawer_entry = (("list item",), text("home.settings"))

            rows = [
                ("the remote panel at 480x800", (480, 800), panel, previous),
                ("the remote panel at 1280x800", (1280, 800), panel, previous),
                ("the rename dialog", None, rename_dialog, rename),
                ("a confirm dialog", None, confirm_dialog, confirm),
                ("a menu", None, filter_menu, menu),
                ("the drawer", (480, 800), drawer, drawer_entry),
            ]
            for what, size, open_overlay, marker in rows:
                with self.subTest(what):
                    if size:
                        b.resize(*size)
                    open_overlay()
                    robot.wait_until(lambda: showing(b, *marker), "%s to open" % what)
                    declined = b.output().count("Declined pairing with Alpha")
                    robot.request_pairing(a, b, TEXTS)
                    b.bring_to_front()

                    # On top, with the focus on Approve.
                    approve = b.find("push button", text("pairing.approve"))
                    robot.wait_until(lambda: focused(approve), "Approve to take the focus")
                    b.wait_until_still(approve)
                    x, y, w, h = robot.extents(approve)
                    robot.wait_until(lambda: pixel(b, x + 12, y + h // 2) == APPROVE_FILL,
                                     lambda: "Approve to show above %s; the screen shows %s there"
                                     % (what, pixel(b, x + 12, y + h // 2)))
                    if size and SCREENSHOTS:
                        b.picture(os.path.join(SCREENSHOTS, "request-over-panel-%dx%d.png" % size), approve)

                    # The Escape meant for what was open answers nothing; the Tab after it
                    # moves on the page, so the Escape has been handled by then.
                    b.press_key("Escape")
                    b.press_key("Tab")
                    decline = b.find("push button", text("pairing.decline"))
                    robot.wait_until(lambda: focused(decline), "Tab to reach Decline")
                    self.assertEqual(b.output().count("Declined pairing with Alpha"), declined)
                    self.assertIsNotNone(b.named(text("pairing.approve")))

                    # Declined: the page goes, and one Escape closes what was open.
                    b.press(decline)
                    a.wait_for_text(text("pairing.requestDeclined", device="Bravo"))
                    robot.wait_until(lambda: showing(b, ("push button",), text("pairing.decline")) is None,
                                     "B's page to go")
                    self.assertIsNotNone(showing(b, *marker), "%s is still open" % what)
                    b.press_key("Escape")
                    robot.wait_until(lambda: showing(b, *marker) is None,
                                     lambda: "Escape to close %s; showing: %s" % (what, b.describe_showing()))
                    # A's notice goes before the next request, which waits for one of its own.
                    robot.wait_until(lambda: a.text_showing(text("pairing.requestDeclined", device="Bravo")) is None,
                                     "A's notice to go", timeout=30)
            self.assertEqual([r["alias"] for r in b.stored_devices()], ["Alpha"])
            for app in (a, b):
                self.assertEqual(app.qml_warnings(), [])

    def test_arabic_pictures(self):
        texts = robot.load_texts("ar")
        with robot.Desktop() as desktop:
            a, b = robot.start_paired(desktop, APP, texts, ("Alpha", "Bravo Lounge"), language="ar")
            a.open_tab(robot.tr(texts, "home.media"))
            a.press(a.find("push button", robot.tr(texts, "common.refresh")))
            tile = robot.wait_until(
                lambda: robot.steady(lambda: next((n for n in a.controls() if n.name.startswith(b.alias)), None)),
                "Bravo Lounge in A's media tab")
            self.shot(a, "ar-media", tile)
            a.open_tab(robot.tr(texts, "home.devices"))
            self.shot(a, "ar-devices", a.find("list item", b.alias))
            robot.open_remote_panel(a, b, texts)
            self.shot(a, "ar-remote-panel", a.find("push button", robot.tr(texts, "actions.previousTrack")))
            # Previous stays at the left of Next in the mirrored panel.
            previous = robot.extents(a.find("push button", robot.tr(texts, "actions.previousTrack")))
            following = robot.extents(a.find("push button", robot.tr(texts, "actions.nextTrack")))
            self.assertLess(previous[0], following[0])
            for app in (a, b):
                self.assertEqual(app.qml_warnings(), [])

    @staticmethod
    def shot(app, name, still):
        if SCREENSHOTS:
            app.picture(os.path.join(SCREENSHOTS, name + ".png"), still)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--screenshots")
    args, rest = parser.parse_known_args()
    APP, SCREENSHOTS = args.app, args.screenshots
    unittest.main(argv=[sys.argv[0]] + rest)
