"""Pictures of the robot's screen and of one app's window."""

import os
import subprocess

from .accessible import extents


def screen_picture(env, path, crop=None):
    """The screen of the display in `env` as a PNG; `crop` (x, y, width, height) keeps only that part."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    argv = ["import", "-display", env["DISPLAY"], "-window", "root"]
    if crop:
        x, y, w, h = crop
        argv += ["-crop", "%dx%d+%d+%d" % (w, h, max(x, 0), max(y, 0)), "+repage"]
    subprocess.run(argv + [path], env=env, check=True, capture_output=True)
    return path


class WindowPictures:
    """Pictures of one app's window (an AccessibleTree and UserInput on a desktop)."""

    def picture(self, path, still=None):
        """A screenshot of the window brought to the front, once `still` (the window by default)
        has stopped moving, with the pointer parked off it."""
        self.bring_to_front()
        self.desktop.park_pointer()
        self.wait_until_still(still or self.window())
        return self.screenshot(path)

    def screenshot(self, path):
        """The window's part of the screen."""
        return self.desktop.screenshot(path, crop=extents(self.window()))
