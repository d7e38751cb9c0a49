#!/usr/bin/env python3
"""The installed couchwave on a desktop (Xvfb, openbox, a tray host), its icon theme the
prefix's: the window carries the application's icon in the sizes title bars and task lists
draw, the same pixels as the installed icon, and the tray item names its icon by the
application's id, with pixmaps for a panel whose theme has no such icon.

    installed_desktop_test.py --prefix PREFIX

Runs in the test namespace (scripts/netns-run): couchwave announces itself on the network.
"""

import argparse
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "robot"))
import couchwave_robot as robot  # noqa: E402

APP_ID = "com.velkor.couchwave"
WINDOW_ICON_SIZES = [16, 24, 32, 48, 64, 128]
PREFIX = None


def window_icons(env, window):
    """The window's _NET_WM_ICON as {size: [ARGB pixel, ...]}."""
    out = subprocess.run(["xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                         env=env, capture_output=True, text=True, check=True, timeout=robot.XDOTOOL_LIMIT).stdout
    if "=" not in out:
        return {}
    values = [int(v) for v in out.split("=", 1)[1].replace("\n", " ").split(",")]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def png_pixels(path, size):
    """The PNG's pixels as ARGB values, read by ImageMagick."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    assert len(raw) == size * size * 4, "%s is not %dx%d" % (path, size, size)
    return [raw[i + 3] << 24 | raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2] for i in range(0, len(raw), 4)]


def premultiplied(argb):
    alpha = argb >> 24
    return [alpha] + [((argb >> shift) & 0xff) * alpha // 255 for shift in (16, 8, 0)]


def same_picture(ours, theirs):
    """Equal but for the rounding of a trip through premultiplied alpha."""
    return len(ours) == len(theirs) and all(
        abs(a - b) <= 2 for x, y in zip(ours, theirs) for a, b in zip(premultiplied(x), premultiplied(y)))


class InstalledDesktop(unittest.TestCase):
    def test_the_window_and_the_tray_item_carry_the_application_icon(self):
        share = os.path.join(PREFIX, "share")
        with robot.Desktop() as desktop, robot.TrayPanel(desktop.env["DBUS_SESSION_BUS_ADDRESS"]) as panel:
            app = desktop.add_app(executable=os.path.join(PREFIX, "bin", "couchwave"),
                                  preferences=robot.HOME_PREFERENCES)
            # As for a prefix the desktop knows (~/.local, /usr/local): its icons are the theme's.
            app.env["XDG_DATA_DIRS"] = share + ":/usr/local/share:/usr/share"
            app.start()
            app.wait_server()

            # The icon comes once the window is on screen.
            window = app.x_window()
            robot.wait_until(lambda: window_icons(app.env, window), "the window's icon", robot.WAIT_LIMIT)
            icons = window_icons(app.env, window)
            self.assertEqual(sorted(width for width, height in icons if width == height), WINDOW_ICON_SIZES)
            installed = os.path.join(share, "icons", "hicolor", "16x16", "apps", APP_ID + ".png")
            self.assertTrue(same_picture(icons[(16, 16)], png_pixels(installed, 16)),
                            "the window's 16 px icon is not the installed one")

            robot.wait_until(lambda: panel.items, "the tray item to register", robot.START_LIMIT)
            self.assertEqual(panel.item_property("IconName"), APP_ID)
            pixmaps = panel.item_property("IconPixmap")
            self.assertTrue(pixmaps, "the tray item has no pixmaps to fall back to")
            for width, height, data in pixmaps:
                self.assertEqual(len(data), width * height * 4)
                self.assertTrue(any(data), "a %dx%d tray pixmap is empty" % (width, height))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    options, rest = parser.parse_known_args()
    PREFIX = os.path.abspath(options.prefix)
    unittest.main(argv=[sys.argv[0]] + rest)
