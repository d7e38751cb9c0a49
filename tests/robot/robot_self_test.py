#!/usr/bin/env python3
"""The robot itself, on a plain Qt Quick window: two instances side by side, each found by its
process, typed into, pressed, read and photographed."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

QML_VIEWER = "/usr/lib/qt6/bin/qml"
WINDOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probe_window.qml")


class RobotSelfTest(unittest.TestCase):
    def test_types_presses_and_reads_in_each_of_two_processes(self):
        with robot.Desktop() as desktop:
            apps = [desktop.start_app(executable=QML_VIEWER, arguments=[WINDOW]) for _ in range(2)]
            self.assertNotEqual(apps[0].port, apps[1].port)
            for app, name in zip(apps, ("Ada", "Grace")):
                app.type_into(app.find("text", "Name"), name)
                app.press(app.find("push button", "Greet"))
                app.wait_for_text("Hello " + name)
            # Each process answers only for its own window.
            self.assertIsNone(apps[0].text_showing("Hello Grace"))
            with tempfile.TemporaryDirectory() as folder:
                path = apps[1].screenshot(os.path.join(folder, "probe.png"))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
            with self.assertRaises(robot.NoPressAction):
                apps[0].press(apps[0].find("text", "Name"))


if __name__ == "__main__":
    unittest.main()
