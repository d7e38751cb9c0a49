#!/usr/bin/env python3
"""The devices tab as a user meets it, between real couchwave processes paired by seeding
their stores: renaming this device (the peer lists it under the new name after its next scan,
and the server answers under it), taking a grant away in the permission editor (the peer's
command is refused and the peer is told), deleting a paired device after the confirmation, and
dragging a row by its handle into a new place (the media tab and the store follow). Each flow
runs in a process of its own:

    devices_flows_test.py --app build/bin/couchwave --theme dark --screenshots build/screenshots/devices \
      DevicesFlows.test_reorder_by_dragging_a_handle
"""

import argparse
import json
import os
import ssl
import subprocess
import sys
import tempfile
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

APP = None
THEME = "light"
SCREENSHOTS = None
DEVICES = "Devices"
HOME_PREFERENCES = {"version": 2, "welcome_completed": True}


def preferences_path(app):
    return os.path.join(app.env["XDG_CONFIG_HOME"], "couchwave", "preferences.json")


def stored(app):
    with open(preferences_path(app), encoding="utf-8") as f:
        return json.load(f)


def paired_records(app):
    return [json.loads(text) for text in stored(app).get("devices", [])]


def record(own_id, peer, peer_id, ip="127.0.0.1"):
    """This app's record of `peer` (an App whose identity is stored), which knows this app by
    `peer_id`."""
    return json.dumps({
        "id": own_id, "fingerprint": stored(peer)["fingerprint"], "ip": ip, "port": peer.port,
        "alias": stored(peer)["alias"], "deviceType": "linux", "deviceModel": "Linux", "pairId": peer_id,
    })


def first_start(desktop, *aliases):
    """Apps that have made their identities and stored their names, stopped again."""
    apps = [desktop.start_app(executable=APP, theme=THEME, preferences=dict(HOME_PREFERENCES, alias=alias))
            for alias in aliases]
    for app in apps:
        robot.wait_until(app.server_started, "the first server to start", robot.START_LIMIT)
    for app in apps:
        app.stop()
    return apps


def start_with(paired):
    """Starts each app again with its paired list: (app, [record texts]) pairs."""
    for app, devices in paired:
        preferences = stored(app)
        preferences["devices"] = devices
        with open(preferences_path(app), "w", encoding="utf-8") as f:
            json.dump(preferences, f)
        app._root = None
        app.start()
    for app, _ in paired:
        app.window()
        robot.wait_until(app.server_started, "the server to start", robot.START_LIMIT)


def pair(a, b):
    start_with([(a, [record("a-of-b", b, "b-of-a")]), (b, [record("b-of-a", a, "a-of-b")])])


def https(app, path, body=None, identity=None):
    """The status of a request to the app's server, made with `identity` (an App whose
    certificate and key are presented) when given."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    if identity is not None:
        stored_identity = stored(identity)
        folder = tempfile.mkdtemp(dir=identity.folder)
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        with open(cert, "w") as f:
            f.write(pem("CERTIFICATE", stored_identity["cert"]))
        with open(key, "w") as f:
            f.write(pem("RSA PRIVATE KEY", stored_identity["key"]))
        context.load_cert_chain(cert, key)
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request("https://127.0.0.1:%d%s" % (app.port, path), data=data,
                                     method="POST" if data else "GET", headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, context=context, timeout=15) as reply:
            return reply.status
    except urllib.error.HTTPError as error:
        return error.code


def pem(kind, body):
    lines = [body[i:i + 64] for i in range(0, len(body), 64)]
    return "-----BEGIN %s-----\n%s\n-----END %s-----\n" % (kind, "\n".join(lines), kind)


def press_named(app, name, within=None):
    """Presses the showing control named `name` (a tab entry, a button or a row)."""
    control = robot.wait_until(lambda: next((c for c in app.controls(within) if c.name == name), None),
                               lambda: "a control named %r; showing: %s" % (name, app.describe_showing(within)))
    app.press(control)
    return control


def dialog(app, title):
    """The showing dialog of that title (a notice is a dialog too, without a title)."""
    return robot.wait_until(
        lambda: next((a for a in app.showing() if robot._role(a) == "dialog" and a.name == title), None),
        lambda: "the dialog %r; showing: %s" % (title, app.describe_showing()))


def open_devices_tab(app):
    press_named(app, DEVICES)
    return app.wait_for_text("Other devices see this device as:")


def row(app, name):
    """A paired device's row (a list item, pressed to edit it)."""
    return app.find("list item", name)


def shot(app, name):
    if SCREENSHOTS:
        subprocess.run(["xdotool", "windowactivate", "--sync", app.x_window()], env=app.env, capture_output=True)
        app.desktop.park_pointer()
        app.screenshot(os.path.join(SCREENSHOTS, "%s_%s.png" % (name, THEME)))


class DevicesFlows(unittest.TestCase):
    def no_qml_warnings(self):
        for app in self.apps:
            self.assertEqual(app.qml_warnings(), [])

    def test_rename_this_device(self):
        with robot.Desktop() as desktop:
            a, b = first_start(desktop, "Alpha", "Beta")
            self.apps = [a, b]
            pair(a, b)
            open_devices_tab(a)
            shot(a, "devices_tab_one_device")
            press_named(a, "Edit device name")
            field = robot.wait_until(lambda: next((x for x in a.showing(dialog(a, "Device name"))
                                                   if robot._role(x) in ("text", "entry")), None), "the name field")
            a.type_into(field, "Alpha Den")
            press_named(a, "OK", within=dialog(a, "Device name"))

            robot.wait_until(lambda: a.output().count("[Server] Server started. (Port: %d" % a.port) >= 2,
                             "the server to start again under the new name")
            a.wait_for_text("Alpha Den")
            self.assertEqual(stored(a)["alias"], "Alpha Den")
            self.assertEqual(stored(a)["port"], a.port)
            # Our own server answers its own info route with "Self-discovered" (412); any answer
            # shows it runs on its port.
            self.assertLess(https(a, "/velkor/remote/info"), 500)

            # The peer's next scan finds the new name.
            press_named(b, "Refresh")
            robot.wait_until(lambda: next((c for c in b.controls() if c.name == "Alpha Den"), None),
                             lambda: "B to list A as Alpha Den; showing: %s" % b.describe_showing())
            robot.wait_until(lambda: paired_records(b)[0]["alias"] == "Alpha Den", "B to store the new name")
            self.no_qml_warnings()

    def test_a_grant_taken_away_refuses_the_peers_command(self):
        with robot.Desktop() as desktop:
            a, b = first_start(desktop, "Alpha", "Beta")
            self.apps = [a, b]
            pair(a, b)
            volume_up = {"pairId": "a-of-b", "action": "volumeUp", "ts": 0}
            # Allowed: not refused (the machine may have no sound server to carry it out).
            self.assertNotIn(https(a, "/velkor/remote/media/volume-up", volume_up, identity=b), (401, 403))
            robot.wait_until(lambda: paired_records(b)[0].get("remoteAllowVolume", True), "B's grants")
            # A shows what became of the command (here without a sound server, a failure); closed
            # so that it does not cover the editor.
            press_named(a, "Close")

            open_devices_tab(a)
            press_named(a, "Beta")
            editor = dialog(a, "Beta")
            a.wait_until_still(editor)
            shot(a, "permission_editor")
            volume = a.find("check box", "Volume", within=editor)
            self.assertTrue(robot._has_state(volume, robot.pyatspi.STATE_CHECKED))
            a.press(volume)
            robot.wait_until(lambda: not robot._has_state(volume, robot.pyatspi.STATE_CHECKED), "Volume to be off")
            press_named(a, "OK", within=editor)

            robot.wait_until(lambda: paired_records(a)[0].get("allowVolume", True) is False, "A to store the grant")
            self.assertEqual(https(a, "/velkor/remote/media/volume-up", volume_up, identity=b), 403)
            # A told B through a forced hello: B's record of A no longer offers volume.
            robot.wait_until(lambda: paired_records(b)[0].get("remoteAllowVolume", True) is False,
                             "B to learn that A took the volume grant away")
            self.no_qml_warnings()

    def test_delete_after_the_confirmation(self):
        with robot.Desktop() as desktop:
            a, b = first_start(desktop, "Alpha", "Beta")
            self.apps = [a, b]
            pair(a, b)
            open_devices_tab(a)
            beta = row(a, "Beta")
            press_named(a, "Delete", within=beta)
            confirm = dialog(a, "Delete Beta?")
            a.wait_for_text("Delete Beta?", within=confirm)
            a.wait_for_text("This action cannot be undone.", within=confirm)
            press_named(a, "Cancel", within=confirm)
            robot.wait_until(lambda: not any(x.name == "Delete Beta?" for x in a.showing()), "the dialog to close")
            self.assertEqual(len(paired_records(a)), 1)
            row(a, "Beta")

            press_named(a, "Delete", within=row(a, "Beta"))
            press_named(a, "OK", within=dialog(a, "Delete Beta?"))
            a.wait_for_text("No paired devices")
            self.assertEqual(paired_records(a), [])
            shot(a, "devices_tab_empty")
            # The media tab lists it no more as paired (at most as a nearby device to pair with).
            press_named(a, "Media")
            a.wait_for_text("Nearby devices")
            self.assertFalse([c for c in a.controls() if c.name == "Beta"])
            self.no_qml_warnings()

    def test_reorder_by_dragging_a_handle(self):
        with robot.Desktop() as desktop:
            a, *peers = first_start(desktop, "Alpha", "One", "Two", "Three")
            self.apps = [a] + peers
            # Three peers on three loopback addresses, so the media tab lists all three.
            start_with([(peer, []) for peer in peers] + [(a, [
                record("a-of-%d" % i, peer, "x-%d" % i, ip="127.0.0.%d" % (i + 1)) for i, peer in enumerate(peers)])])
            robot.wait_until(lambda: all(c in [x.name for x in a.controls()] for c in ("One", "Two", "Three")),
                             lambda: "the media tab to list the three; showing: %s" % a.describe_showing())
            open_devices_tab(a)
            shot(a, "devices_tab_three_devices")

            one, three = row(a, "One"), row(a, "Three")
            # The handle is named after its row; Qt gives its grip role no AT-SPI name of its own.
            handle = robot.wait_until(lambda: next((x for x in a.showing(one) if x.name == "One"
                                                    and robot._role(x) not in ("label", "list item")), None),
                                      "the drag handle of One")
            hx, hy, hw, hh = robot.extents(handle)
            tx, ty, tw, th = robot.extents(three)
            # Released once Three has made way (moved up), as a hand waits to see the row's place.
            self.drag(a, (hx + hw // 2, hy + hh // 2), (hx + hw // 2, ty + th - 4),
                      lambda: robot.extents(three)[1] < ty)

            robot.wait_until(lambda: [r["alias"] for r in paired_records(a)] == ["Two", "Three", "One"],
                             lambda: "the store to hold Two, Three, One, not %s"
                             % [r["alias"] for r in paired_records(a)])
            self.assertEqual(self.order(a, ("One", "Two", "Three")), ["Two", "Three", "One"])
            press_named(a, "Media")
            a.wait_for_text("Nearby devices")
            robot.wait_until(lambda: self.order(a, ("One", "Two", "Three")) == ["Two", "Three", "One"],
                             lambda: "the media tab to follow, not %s" % self.order(a, ("One", "Two", "Three")))
            self.no_qml_warnings()

    @staticmethod
    def order(app, names):
        rows = [c for c in app.controls() if c.name in names and robot._role(c) in ("push button", "list item")]
        return [c.name for c in sorted(rows, key=lambda c: robot.extents(c)[1])]

    @staticmethod
    def drag(app, start, end, placed, steps=12):
        """A pointer drag, as a hand does it: press, move in steps, release once `placed()`."""
        window = app.x_window()
        run = lambda *argv: subprocess.run(["xdotool"] + [str(a) for a in argv], env=app.env, check=True,
                                           capture_output=True)
        run("windowactivate", "--sync", window)
        run("mousemove", "--sync", start[0], start[1])
        run("mousedown", 1)
        for i in range(1, steps + 1):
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
