#!/usr/bin/env python3
"""The devices tab as a user meets it, between real couchwave processes that start with empty
stores and pair through the screens: the paired device's row shows at once on the tab that was
empty; taking a grant away in the permission editor (the peer's command is refused and the peer
is told), renaming the device there, deleting it after the confirmation and pairing again;
renaming this device (the peer lists it under the new name after its next scan, and the server
answers under it). Dragging a row by its handle into a new place (the media tab and the store
follow) needs three paired peers, which are seeded. One flow pairs three peers through the
screens and moves a row from the keyboard and through its handle's accessible actions. Each
flow runs in a process of its own:

    devices_flows_test.py --app build/bin/couchwave --theme dark --screenshots build/screenshots/devices \
      DevicesFlows.test_reorder_by_dragging_a_handle
"""

import argparse
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

APP = None
THEME = "light"
SCREENSHOTS = None
DEVICES = "Devices"
TEXTS = robot.load_texts("en")


def first_start(desktop, *aliases):
    return robot.first_start(desktop, APP, *aliases, theme=THEME)


def open_devices_tab(app):
    app.open_tab(DEVICES)
    return app.wait_for_text("Other devices see this device as:")


def open_media_tab(app):
    app.open_tab("Media")
    return app.wait_for_text("Nearby devices")


def row(app, name):
    """A paired device's row (a list item, pressed to edit it)."""
    return app.find("list item", name)


def move(name):
    """The name of the drag handle of the row of device `name`."""
    return robot.tr(TEXTS, "devices.moveDevice", device=name)


def shot(app, name):
    if SCREENSHOTS:
        app.picture(os.path.join(SCREENSHOTS, "%s_%s.png" % (name, THEME)))


def settled(read, what):
    """What `read()` gives once two reads a moment apart agree."""
    last = [None]

    def agreed():
        now = read()
        if now == last[0]:
            return now
        last[0] = now
        time.sleep(0.3)
        return None
    return robot.wait_until(agreed, what)


def volume_up_from(app, sender):
    """Volume up sent to `app` as `sender` does it: its certificate presented, with the id
    `app` knows it by. The status of the answer."""
    return robot.https_status(app.port, "/velkor/remote/media/volume-up",
                              {"pairId": robot.peer_pair_id(app, sender), "action": "volumeUp", "ts": 0},
                              identity=sender)


class DevicesFlows(unittest.TestCase):
    def paired(self, desktop):
        """Alpha and Beta from empty stores, running, and Alpha paired with Beta through its
        screens; Alpha shows its devices tab."""
        a, b = robot.start_paired(desktop, APP, TEXTS, theme=THEME)
        self.apps = [a, b]
        return a, b

    def no_qml_warnings(self):
        for app in self.apps:
            self.assertEqual(app.qml_warnings(), [])

    def editor(self, app, name):
        """The permission editor of the row `name`, opened and standing still."""
        app.press(row(app, name))
        editor = app.dialog(name)
        app.wait_until_still(editor)
        return editor

    def test_pair_edit_rename_delete_and_pair_again(self):
        with robot.Desktop() as desktop:
            a, b = robot.start_empty(desktop, APP, "Alpha", "Beta", theme=THEME)
            self.apps = [a, b]
            open_devices_tab(a)
            a.wait_for_text(TEXTS["devices"]["noPairedDevices"])
            robot.pair_by_address(a, b, TEXTS)
            robot.wait_until(lambda: a.stored_devices() and b.stored_devices(), "both stores to hold the pairing")
            # The tab that was empty shows the row at once: no tab switch, no restart.
            beta = row(a, "Beta")
            a.find("push button", robot.tr(TEXTS, "devices.deleteDevice", device="Beta"), within=beta)
            self.assertFalse(a.text_showing(TEXTS["devices"]["noPairedDevices"]))
            shot(a, "devices_tab_one_device")

            # Allowed: not refused (the machine may have no sound server to carry it out).
            self.assertNotIn(volume_up_from(a, b), (401, 403))
            robot.wait_until(lambda: b.stored_devices()[0].get("remoteAllowVolume", True), "B's grants")
            # A shows what became of the command (here without a sound server, a failure); closed
            # so that it does not cover the editor.
            a.press_named(TEXTS["common"]["close"])

            editor = self.editor(a, "Beta")
            shot(a, "permission_editor")
            for grant in ("playback", "volume", "openUrl", "openFile", "fullScreen"):
                box = a.find("check box", TEXTS["permissions"][grant], within=editor)
                self.assertTrue(robot._has_state(box, robot.pyatspi.STATE_CHECKED), grant)
            volume = a.find("check box", TEXTS["permissions"]["volume"], within=editor)
            a.press(volume)
            robot.wait_until(lambda: not robot._has_state(volume, robot.pyatspi.STATE_CHECKED), "Volume to be off")
            a.press_named(TEXTS["common"]["ok"], within=editor)
            robot.wait_until(lambda: a.stored_devices()[0].get("allowVolume", True) is False, "A to store the grant")
            self.assertEqual(volume_up_from(a, b), 403)
            # A told B through a forced hello: B's record of A no longer offers volume.
            robot.wait_until(lambda: b.stored_devices()[0].get("remoteAllowVolume", True) is False,
                             "B to learn that A took the volume grant away")

            # Renamed in the editor: the row and the store take the new name.
            editor = self.editor(a, "Beta")
            a.press_named(TEXTS["devices"]["editName"], within=editor)
            field = a.find("text", TEXTS["devices"]["editName"])
            a.type_into(field, "Beta Den")
            a.press_named(TEXTS["common"]["done"])
            a.press_named(TEXTS["common"]["ok"])
            robot.wait_until(lambda: a.stored_devices()[0].get("editedAlias") == "Beta Den",
                             lambda: "A to store the new name, not %s" % a.stored_devices())
            renamed = row(a, "Beta Den")

            # Deleted only after the confirmation.
            a.press_named(robot.tr(TEXTS, "devices.deleteDevice", device="Beta Den"), within=renamed)
            title = robot.tr(TEXTS, "common.deleteNamedConfirm", name="Beta Den")
            confirm = a.dialog(title)
            a.wait_for_text(TEXTS["common"]["cannotBeUndone"], within=confirm)
            a.press_named(TEXTS["common"]["cancel"], within=confirm)
            robot.wait_until(lambda: not any(x.name == title for x in a.showing()), "the dialog to close")
            self.assertEqual(len(a.stored_devices()), 1)
            a.press_named(robot.tr(TEXTS, "devices.deleteDevice", device="Beta Den"), within=row(a, "Beta Den"))
            a.press_named(TEXTS["common"]["ok"], within=a.dialog(title))
            a.wait_for_text(TEXTS["devices"]["noPairedDevices"])
            self.assertEqual(a.stored_devices(), [])
            shot(a, "devices_tab_empty")

            # Paired again from the empty tab: the row is back at once, under B's own name.
            robot.pair_by_address(a, b, TEXTS)
            beta = row(a, "Beta")
            a.find("push button", robot.tr(TEXTS, "devices.deleteDevice", device="Beta"), within=beta)
            self.assertEqual([r["alias"] for r in a.stored_devices()], ["Beta"])
            # The media tab lists it as paired again.
            open_media_tab(a)
            robot.wait_until(lambda: a.named("Beta"), lambda: "the media tab to list Beta; showing: %s"
                             % a.describe_showing())
            self.no_qml_warnings()

    def test_rename_this_device(self):
        with robot.Desktop() as desktop:
            a, b = self.paired(desktop)
            open_devices_tab(a)
            a.press_named("Edit device name")
            field = robot.wait_until(lambda: next((x for x in a.showing(a.dialog("Device name"))
                                                   if robot._role(x) in ("text", "entry")), None), "the name field")
            a.type_into(field, "Alpha Den")
            a.press_named("OK", within=a.dialog("Device name"))

            robot.wait_until(lambda: a.output().count("[Server] Server started. (Port: %d" % a.port) >= 2,
                             "the server to start again under the new name")
            a.wait_for_text("Alpha Den")
            self.assertEqual(a.stored()["alias"], "Alpha Den")
            self.assertEqual(a.stored()["port"], a.port)
            # Our own server answers its own info route with "Self-discovered" (412); any answer
            # shows it runs on its port.
            self.assertLess(robot.https_status(a.port, "/velkor/remote/info"), 500)

            # The peer's next scan finds the new name.
            b.open_tab("Media")
            b.press_named("Refresh")
            robot.wait_until(lambda: b.named("Alpha Den"),
                             lambda: "B to list A as Alpha Den; showing: %s" % b.describe_showing())
            robot.wait_until(lambda: b.stored_devices()[0]["alias"] == "Alpha Den", "B to store the new name")
            self.no_qml_warnings()

    def test_reorder_by_dragging_a_handle(self):
        with robot.Desktop() as desktop:
            a, *peers = first_start(desktop, "Alpha", "One", "Two", "Three")
            self.apps = [a] + peers
            # Three peers on three loopback addresses, so the media tab lists all three.
            robot.seed_paired(a, [robot.paired_record(peer, "a-of-%d" % i, "x-%d" % i, ip="127.0.0.%d" % (i + 1))
                                  for i, peer in enumerate(peers)])
            robot.start_after(peers, a)
            robot.wait_until(lambda: all(c in [x.name for x in a.controls()] for c in ("One", "Two", "Three")),
                             lambda: "the media tab to list the three; showing: %s" % a.describe_showing())
            open_devices_tab(a)
            shot(a, "devices_tab_three_devices")

            one, three = row(a, "One"), row(a, "Three")
            handle = robot.wait_until(lambda: next((x for x in a.showing(one) if x.name == move("One")), None),
                                      "the drag handle of One")
            # Pressed only once the rows stand still: a list still moving into place has no fixed spot.
            hx, hy, hw, hh = settled(lambda: robot.extents(handle), "the handle of One to stand still")
            tx, ty, tw, th = settled(lambda: robot.extents(three), "the row of Three to stand still")
            # Released once Three has made way (moved up), as a hand waits to see the row's place.
            self.drag(a, (hx + hw // 2, hy + hh // 2), (hx + hw // 2, ty + th - 4),
                      lambda: robot.extents(three)[1] < ty)

            robot.wait_until(lambda: [r["alias"] for r in a.stored_devices()] == ["Two", "Three", "One"],
                             lambda: "the store to hold Two, Three, One, not %s"
                             % [r["alias"] for r in a.stored_devices()])
            self.assertEqual(self.order(a, ("One", "Two", "Three")), ["Two", "Three", "One"])
            open_media_tab(a)
            robot.wait_until(lambda: self.order(a, ("One", "Two", "Three")) == ["Two", "Three", "One"],
                             lambda: "the media tab to follow, not %s" % self.order(a, ("One", "Two", "Three")))
            self.no_qml_warnings()

    def test_pair_three_then_reorder_from_the_keyboard(self):
        with robot.Desktop() as desktop:
            # Stores that hold only what no screen of a first start makes on one machine: a port
            # each, a name each, and the onboarding done.
            a, *peers = [desktop.add_app(executable=APP, preferences=dict(robot.HOME_PREFERENCES, alias=alias,
                                                                       theme_mode=THEME))
                         for alias in ("Alpha", "One", "Two", "Three")]
            self.apps = [a] + peers
            robot.start_all(a, *peers)
            for peer in peers:
                robot.pair_by_address(a, peer, TEXTS)
            robot.wait_until(lambda: self.stored_order(a) == ["One", "Two", "Three"],
                             lambda: "A to store the three in the order they paired, not %s" % self.stored_order(a))

            open_devices_tab(a)
            handle = self.handle(a, "One")
            # The keys go to the window in front, which a peer's pairing page took last.
            a.bring_to_front()
            a.press(handle)
            robot.wait_until(lambda: robot._has_state(handle, robot.pyatspi.STATE_FOCUSED),
                             "the handle of One to take the focus")
            for order in (["Two", "One", "Three"], ["Two", "Three", "One"]):
                _, before, _, _ = robot.extents(handle)
                a.press_key("Down")
                robot.wait_until(lambda: self.stored_order(a) == order,
                                 lambda: "the store to hold %s, not %s" % (order, self.stored_order(a)))
                # The focus stays with the moved row, so the next key moves it on.
                robot.wait_until(lambda: robot._has_state(handle, robot.pyatspi.STATE_FOCUSED)
                                 and robot.extents(handle)[1] > before,
                                 lambda: "the focused handle of One to move down; it is %s, focused: %s"
                                 % (robot.describe(handle), robot._has_state(handle, robot.pyatspi.STATE_FOCUSED)))
                self.assertEqual(self.order(a, ("One", "Two", "Three")), order)
                if order == ["Two", "One", "Three"]:
                    # Tab goes on to the row that now stands below, and Shift+Tab back.
                    a.press_key("Tab")
                    below = row(a, "Three")
                    robot.wait_until(lambda: robot._has_state(below, robot.pyatspi.STATE_FOCUSED),
                                     lambda: "Tab to reach the row of Three; focused: %s"
                                     % [robot.describe(x) for x in a.showing()
                                        if robot._has_state(x, robot.pyatspi.STATE_FOCUSED)])
                    a.press_key("shift+Tab")
                    robot.wait_until(lambda: robot._has_state(handle, robot.pyatspi.STATE_FOCUSED),
                                     "Shift+Tab to bring the focus back to the handle of One")
            # At the end of the list Down does nothing.
            a.press_key("Down")
            self.assertEqual(settled(lambda: self.order(a, ("One", "Two", "Three")), "the rows to stand still"),
                             ["Two", "Three", "One"])
            self.assertEqual(self.stored_order(a), ["Two", "Three", "One"])

            # The order outlives the process; a screen reader's Decrease moves the row up.
            a.restart()
            a.wait_started()
            open_devices_tab(a)
            robot.wait_until(lambda: self.order(a, ("One", "Two", "Three")) == ["Two", "Three", "One"],
                             lambda: "the restarted app to show Two, Three, One, not %s"
                             % self.order(a, ("One", "Two", "Three")))
            handle = self.handle(a, "One")
            names = robot.action_names(handle)
            self.assertIn("Decrease", names)
            self.assertIn("Increase", names)
            self.assertTrue(handle.queryAction().doAction(names.index("Decrease")))
            robot.wait_until(lambda: self.stored_order(a) == ["Two", "One", "Three"],
                             lambda: "Decrease to store Two, One, Three, not %s" % self.stored_order(a))
            robot.wait_until(lambda: self.order(a, ("One", "Two", "Three")) == ["Two", "One", "Three"],
                             lambda: "the rows to show Two, One, Three, not %s" % self.order(a, ("One", "Two", "Three")))
            self.no_qml_warnings()

    @staticmethod
    def handle(app, name):
        """The drag handle of a paired device's row: a button that says it moves that device."""
        return app.find("push button", move(name), within=row(app, name))

    @staticmethod
    def stored_order(app):
        return [r["alias"] for r in app.stored_devices()]

    @staticmethod
    def order(app, names):
        """The names of the rows (or tiles) from the top."""
        rows = [c for c in app.controls() if c.name in names and robot._role(c) in ("push button", "list item")]
        return list(dict.fromkeys(c.name for c in sorted(rows, key=lambda c: robot.extents(c)[1])))

    @staticmethod
    def drag(app, start, end, placed, steps=12):
        """A pointer drag, as a hand does it: press, move in steps, release once `placed()`."""
        window = app.x_window()
        run = lambda *argv: subprocess.run(["xdotool"] + [str(a) for a in argv], env=app.env, check=True,
                                           capture_output=True, timeout=robot.XDOTOOL_LIMIT)
        run("windowactivate", "--sync", window)
        run("mousemove", "--sync", start[0], start[1])
        run("mousedown", 1)
        for i in range(1, steps + 1):
            # A hand's pace: a loaded app sees each step, not one jump to the end.
            time.sleep(0.05)
            run("mousemove", "--sync", start[0] + (end[0] - start[0]) * i // steps,
                start[1] + (end[1] - start[1]) * i // steps)
        robot.wait_until(placed, "the dragged row to take its new place")
        run("mouseup", 1)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--theme", choices=("light", "dark"), default="light")
    parser.add_argument("--screenshots")
    args, rest = parser.parse_known_args()
    APP, THEME, SCREENSHOTS = args.app, args.theme, args.screenshots
    unittest.main(argv=[sys.argv[0]] + rest)
