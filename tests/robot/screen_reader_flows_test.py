#!/usr/bin/env python3
"""What a screen reader meets, screen by screen, in real couchwave processes that start from
empty stores. One table per screen states what its controls say: their roles, names,
descriptions and states. Beyond it: every showing control has a role and a name; every switch
and check box says whether it is checked, before and after it is toggled by its own action (and
the store follows); every choice (theme, chips) is chosen by each of its own actions and then it
alone reads checked; the current sort reads checked with its direction; a command the peer does
not allow is reported disabled with the reason, and its hint says so without covering a
neighbour; every menu item is chosen by its press action; a dialog is named after its title and
opens with the focus on a control; a notice is announced as a notification and takes no focus;
Tab goes through a dialog's content before its buttons and stays in the history tab after
Return on Select; while a dialog is open the page behind it does not act. Each flow runs in a
process of its own:

    screen_reader_flows_test.py --app build/bin/couchwave ScreenReaderFlows.test_settings
"""

import argparse
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402
from couchwave_robot.reading import CHECK_ROLES, Reader, Says, checked, focused, said_state  # noqa: E402
from screen_reader_tables import table  # noqa: E402

APP = None
WIDE = (1000, 760)
# The settings' switches by their labels' keys, with their keys in the store and their defaults.
SETTINGS_SWITCHES = (
    ("settings.saveHistory", "save_history", True),
    ("settings.hideUnpairedDevices", "hide_unpaired", False),
    ("settings.blockPairingRequests", "block_unpaired", False),
    ("settings.autostart", "autostart", True),
    ("settings.keepRunningInBackground", "close_to_tray", True),
)
THEMES = (("appearance.themeLight", "light"), ("appearance.themeSystem", "system"), ("appearance.themeDark", "dark"))
# Media files in the default media folder (~/Videos) of the app whose own files are browsed.
MEDIA_FILES = ("clip.mp4", "song.mp3")


def onboarded(desktop, alias, texts, media_files=()):
    """An app from an empty store, past its onboarding as its user goes through it; the files
    named lie in its default media folder."""
    app = desktop.add_app(executable=APP, preferences={"alias": alias})
    videos = os.path.join(app.env["HOME"], "Videos")
    os.makedirs(videos, exist_ok=True)
    for name in media_files:
        with open(os.path.join(videos, name), "wb") as f:
            f.write(b"\0" * 1024)
    app.start()
    app.wait_started()
    app.resize(*WIDE)
    robot.advance_onboarding(app, texts)
    robot.finish_onboarding(app, texts)
    return app


class ScreenReaderFlows(unittest.TestCase):
    def finish(self, apps, readers):
        problems = [p for r in readers for p in r.problems]
        for app in apps:
            problems += ["QML warning: " + line for line in app.qml_warnings()]
        self.assertEqual(problems, [], "\n".join(problems))

    def test_settings(self):
        texts = robot.load_texts("en")
        with robot.Desktop() as desktop:
            app = onboarded(desktop, "Alpha", texts, MEDIA_FILES)
            reader = Reader(app, texts)
            text = reader.text
            app.open_tab(text("home.settings"))
            app.wait_for_text(text("mediaFolders.description"))
            reader.walk("settings")
            reader.expect("settings", table(reader, "settings"))

            for label, key, default in SETTINGS_SWITCHES:
                name = text(label)
                control = app.scrolled_to(name, CHECK_ROLES) or reader.check("settings", name)
                reader.expect_checked("settings", control, default)
                for _ in range(2):
                    if reader.toggle("settings", control) and key:
                        # The switch says what is stored, once the app has settled.
                        robot.wait_until(lambda: robot.steady(lambda: (app.stored().get(key), checked(control)))
                                         in ((True, True), (False, False)),
                                         lambda: "%s to read as stored: stored %s, checked %s"
                                         % (name, app.stored().get(key), checked(control)))

            # The theme: each mode chosen by each of its own actions, and stored.
            modes = dict((text(label), mode) for label, mode in THEMES)
            app.scrolled_to(text("appearance.themeSystem"), ("radio button",))
            reader.choose_each("settings", [text(label) for label, _ in THEMES],
                               chosen=lambda name: app.stored().get("theme_mode", "system") == modes[name])

            # The language dialog: radio rows, System chosen; the row behind it does not open a second.
            language = text("settings.language")
            app.press(app.scrolled_to(language, ("push button",)))
            dialog = reader.expect_dialog("language dialog", language)
            reader.walk("language dialog", dialog)
            reader.expect("language dialog", table(reader, "language dialog"), dialog)
            reader.expect_blocked_behind("language dialog", language, language)
            app.press_named(text("common.cancel"), within=dialog)
            robot.wait_until(lambda: not reader.dialogs(language), "the language dialog to close")

            # The network dialog: named after its title, its fields after their labels, the
            # focus on the first; its switches toggled there, and back, then cancelled.
            network = text("settings.portAndDiscovery")
            app.press(app.scrolled_to(network, ("push button",)))
            dialog = reader.expect_dialog("network dialog", text("networkSettings.port"))
            reader.walk("network dialog", dialog)
            reader.expect("network dialog", table(reader, "network dialog"), dialog)
            for label in ("networkSettings.multicastDiscovery", "networkSettings.mdnsDiscovery",
                          "networkSettings.networkScan"):
                control = reader.check("network dialog", text(label), dialog)
                reader.toggle("network dialog", control)
                reader.toggle("network dialog", control)
            reader.expect_blocked_behind("network dialog", text("networkSettings.port"), network)
            app.press_named(text("common.cancel"), within=dialog)
            self.finish([app], [reader])

    def test_notice_file_browser_and_history(self):
        texts = robot.load_texts("en")
        with robot.Desktop() as desktop:
            app = onboarded(desktop, "Alpha", texts, MEDIA_FILES)
            reader = Reader(app, texts)
            text = reader.text

            # A notice reads as a notification by its text, and the focus stays where it was.
            sheet = robot.open_this_device(app, texts)
            reader.expect("remote panel", table(reader, "remote panel"), sheet)
            next_track = app.find("push button", text("actions.nextTrack"), within=sheet)
            app.bring_to_front()
            next_track.queryAction().doAction([n.lower() for n in robot.action_names(next_track)].index("setfocus"))
            robot.wait_until(lambda: focused(next_track), "Next track to take the focus")
            app.press_key("Return")
            notice = robot.wait_until(lambda: robot.steady(lambda: next(
                (n for n in app.showing() if robot._role(n) == "notification"), None)),
                lambda: "a notification; showing: %s" % app.describe_showing())
            if not robot.has_readable_name(notice.name):
                reader.fault("notice", "%s has no text" % robot.describe(notice))
            reader.walk("notice", notice)
            if not robot.poll(lambda: focused(next_track), 2.0) or reader.focused_control(notice) is not None:
                reader.fault("notice", "the notice took the focus from Next track")
            robot.wait_until(lambda: app.stored().get("history"), "the failed command to be stored")

            # The file browser: All is chosen from the first frame; each chip by each of its
            # actions; the sort menu says which sort is current, and its direction.
            app.press(app.find("push button", text("files.openFile"), within=sheet))
            app.wait_for_text(text("files.openFile"))
            reader.walk("file browser")
            reader.expect("file browser", table(reader, "file browser"))
            reader.choose_each("file browser", [text(k) for k in ("files.all", "files.videos", "files.audio",
                                                                    "files.other")])
            self.read_sort_menu(reader)
            # The page's Close, once the notice (which has a Close too) has gone.
            robot.wait_until(lambda: not robot.steady(lambda: [n for n in app.showing()
                                                                if robot._role(n) == "notification"]), "the notice to go")
            app.press_named(text("common.close"))
            robot.wait_until(lambda: not app.named(text("files.sort")), "the file browser to close")
            app.press_key("Escape")
            robot.wait_until(lambda: not reader.dialogs(text("devices.deviceTypes")[6]), "the remote control to close")

            # The history: the failed row says so, its device's chip is chosen.
            app.open_tab(text("home.history"))
            tab = app.find("panel", text("home.history"))
            reader.walk("history", tab)
            reader.expect("history", table(reader, "history"), tab)

            # Return on Select: selection mode, and the next Tab stays in the tab.
            select = app.find("push button", text("common.select"), within=tab)
            app.bring_to_front()
            select.queryAction().doAction([n.lower() for n in robot.action_names(select)].index("setfocus"))
            robot.wait_until(lambda: focused(select), "Select to take the focus")
            app.press_key("Return")
            robot.wait_until(lambda: app.named(text("common.cancel"), ("push button",), tab), "selection mode")
            for _ in range(2):
                app.press_key("Tab")
                if robot.poll(lambda: reader.focused_control(tab), 2.0) is None:
                    away = reader.focused_control()
                    reader.fault("history selecting", "Tab took the focus out of the history tab, to %s"
                                 % (robot.describe(away) if away is not None else "nothing"))
            reader.walk("history selecting", tab)
            reader.expect("history selecting", table(reader, "history selecting"), tab)
            # The row's box: checked by its Toggle, the row selected; cleared by its Press, which
            # ends selection mode (nothing is selected any more).
            box = reader.check("history selecting", text("common.select"), tab, ("check box",))
            reader.toggle("history selecting", box, ("toggle",))
            if not robot.poll(lambda: any(robot._has_state(r, robot.pyatspi.STATE_SELECTED)
                                          for r in reader.history_rows()), robot.WAIT_LIMIT):
                reader.fault("history selecting", "no row reads selected after its box was checked")
            reader.toggle("history selecting", box, ("press",))
            robot.wait_until(lambda: app.named(text("common.select"), ("push button",), tab), "selection mode to end")
            self.finish([app], [reader])

    @staticmethod
    def read_sort_menu(reader):
        app, text = reader.app, reader.text

        def menu_items():
            app.press(app.find("push button", text("files.sort")))
            menu = robot.wait_until(lambda: robot.steady(lambda: next(
                (m for m in app.showing() if robot._role(m) in ("menu", "popup menu")), None)), "the sort menu")
            return {n: app.named(n, ("menu item", "check menu item", "radio menu item"), menu)
                    for n in (text("files.sortName"), text("files.sortSize"))}

        for choose, current, direction in ((None, "files.sortName", "files.ascending"),
                                           ("files.sortName", "files.sortName", "files.descending"),
                                           ("files.sortSize", "files.sortSize", "files.ascending")):
            if choose:
                app.press(menu_items()[text(choose)])
            items = menu_items()
            for name, item in items.items():
                wanted = [Says(robot._role(item), name, text(direction) if name == text(current) else "",
                               checked=name == text(current))]
                reader.expect("sort menu", wanted, item.parent)
            app.press_key("Escape")

    def test_remote_panel_menus_and_dialogs(self):
        texts = robot.load_texts("en")
        with robot.Desktop() as desktop:
            a = onboarded(desktop, "Alpha", texts)
            b = onboarded(desktop, "Beta", texts)
            ra, rb = Reader(a, texts), Reader(b, texts)
            text = ra.text

            # The device picker: named, the focus on a control, its busy indicator named; its
            # rows come before its Cancel on the way of Tab.
            a.open_tab(text("home.devices"))
            a.press(a.find("push button", text("common.add")))
            picker = ra.expect_dialog("device picker", text("devices.addDevice"))
            a.wait_until_still(picker)
            ra.walk("device picker", picker)
            start = ra.focused_control(picker)
            order = [start.name if start is not None else None] + ra.tab_order(picker, 3)
            look_up, cancel = text("devices.lookUpAddress"), text("common.cancel")
            if look_up not in order or (cancel in order and order.index(cancel) < order.index(look_up)):
                ra.fault("device picker", "Tab goes %s, not to the content before the buttons" % order)
            a.press_named(text("common.cancel"), within=picker)
            robot.wait_until(lambda: not ra.dialogs(text("devices.addDevice")), "the picker to close")
            robot.pair_by_address(a, b, texts)

            # A's devices tab, then its permission editor for Beta: the focus on a control at
            # once, check boxes first on the way of Tab, each toggled by its action; Volume is
            # taken away.
            robot.wait_until(lambda: a.stored().get("devices"), "A to store its pairing with Beta", robot.START_LIMIT)
            # The devices tab lists a pairing made while it was open after the next start.
            a.restart().wait_started()
            a.resize(*WIDE)
            a.open_tab(text("home.devices"))
            beta = a.find("list item", b.alias, timeout=robot.START_LIMIT)
            ra.expect("devices tab", table(ra, "devices tab"))
            a.press(beta)
            editor = ra.expect_dialog("permission editor", b.alias)
            a.wait_until_still(editor)
            ra.walk("permission editor", editor)
            order = ra.tab_order(editor, 3)
            if text("common.cancel") in order or text("common.ok") in order:
                ra.fault("permission editor", "Tab reaches the buttons before the content: %s" % order)
            for label in ("permissions.playback", "permissions.openUrl"):
                box = ra.check("permission editor", text(label), editor)
                ra.expect_checked("permission editor", box, True)
                ra.toggle("permission editor", box)
                ra.toggle("permission editor", box)
            ra.toggle("permission editor", ra.check("permission editor", text("permissions.volume"), editor))
            a.press_named(text("common.ok"), within=editor)
            robot.wait_until(lambda: a.stored_devices()[0].get("allowVolume", True) is False,
                             lambda: "A to store the grant; found so far: %s" % ra.problems)
            robot.wait_until(lambda: b.stored_devices()[0].get("remoteAllowVolume", True) is False,
                             "B to learn that A took the volume grant away", robot.START_LIMIT)

            # B's remote control for Alpha: named after it, the focus on its first control; the
            # volume buttons report disabled, and why, and so does the hint, beside its neighbours.
            robot.open_remote_panel(b, a, texts)
            sheet = rb.expect_dialog("remote panel", a.alias)
            if sheet is not None:
                rb.walk("remote panel", sheet)
                self.read_refused_buttons(rb, sheet)
                for label in ("actions.previousTrack", "actions.nextTrack"):
                    button = b.named(text(label), None, sheet)
                    if button is None or not robot._has_state(button, robot.pyatspi.STATE_ENABLED):
                        rb.fault("remote panel", "%r is not an enabled button" % text(label))
                    else:
                        b.press(button)
                        # One after the other, so the history has them in this order.
                        robot.wait_until(lambda: len(b.stored().get("history", [])) >=
                                         (1 if label == "actions.previousTrack" else 2), "the command to be stored")
            b.press_key("Escape")
            # The page behind refuses actions until the sheet has gone.
            robot.wait_until(lambda: not b.named(text("actions.previousTrack")), "the remote control to close")
            # A failed command on B itself: the history holds two devices.
            robot.fail_next_track_here(b, texts)

            # The history: newest first, as on screen; each device chip chosen by each of its
            # actions; each row menu item chosen by its press.
            b.open_tab(text("home.history"))
            rows = robot.wait_until(lambda: (lambda r: r if len(r) >= 3 else None)(rb.history_rows()),
                                    lambda: "three history rows; showing: %s" % b.describe_showing())
            rb.walk("history", b.find("list", text("home.history")))
            tops = [robot.extents(r)[1] for r in rows]
            if tops != sorted(tops):
                rb.fault("history", "the rows read %s, not as shown from the top" % [robot.describe(r) for r in rows])
            chips = [text("history.all"), a.alias, text("devices.deviceTypes")[6]]
            rb.expect("history", [Says("radio button", chips[0], checked=True)])
            rb.choose_each("history", chips, chosen=lambda name: len(rb.history_rows()) == (3 if name == chips[0] else
                                                                                            2 if name == a.alias else 1))
            rb.choose_each("history", chips[:1])
            self.choose_row_menu(rb, text)

            # A confirmation reads its message and its two buttons, and nothing unnamed.
            b.open_tab(text("home.settings"))
            b.press(b.scrolled_to(text("settings.clearNow"), ("push button",)))
            confirm = rb.expect_dialog("confirm dialog", text("history.clearConfirm"))
            b.wait_until_still(confirm)
            controls = rb.walk("confirm dialog", confirm)
            if sorted(c.name for c in controls) != sorted([text("common.cancel"), text("common.ok")]):
                rb.fault("confirm dialog", "it reads %s, not its two buttons" % [robot.describe(c) for c in controls])
            b.press_named(text("common.cancel"), within=confirm)
            self.finish([a, b], [ra, rb])

    @staticmethod
    def read_refused_buttons(reader, sheet):
        """The volume buttons: disabled, described by the reason; the hint over Volume up gives
        the reason too and covers neither Next track above it nor Mute beside it."""
        app, text = reader.app, reader.text
        no_permission = text("common.noPermission")
        reader.expect("remote panel", [Says("push button", text(label), no_permission, enabled=False)
                                       for label in ("actions.volumeDown", "actions.mute", "actions.volumeUp")], sheet)
        volume_up = app.find("push button", text("actions.volumeUp"), within=sheet)
        app.wait_until_still(sheet)
        app.bring_to_front()
        app.hover(volume_up)
        def says(node):
            return " ".join([node.name or ""] + [d.name or robot._text_of(d) or "" for d in app.showing(node)])
        hint = robot.poll(lambda: robot.steady(lambda: next(
            (n for n in app.showing() if robot._role(n) == "tool tip" and no_permission in says(n)), None)),
            robot.WAIT_LIMIT)
        if hint is None:
            reader.fault("remote panel", "hovering Volume up shows no hint with %r; showing: %s"
                         % (no_permission, [robot.describe(n) for n in app.showing() if robot._role(n) == "tool tip"]))
            return
        for label in ("actions.nextTrack", "actions.mute"):
            neighbour = app.find("push button", text(label), within=sheet)
            if robot.overlaps(robot.extents(hint), robot.extents(neighbour)):
                reader.fault("remote panel", "the hint %s covers %s" % (robot.describe(hint), robot.describe(neighbour)))
        app.desktop.park_pointer()

    @staticmethod
    def choose_row_menu(reader, text):
        app = reader.app

        def open_menu():
            row = reader.history_rows()[0]
            app.press(robot.wait_until(lambda: app.named(text("common.menu"), ("push button",), row),
                                       "the row's menu button"))
            return robot.wait_until(lambda: next((m for m in app.showing() if robot._role(m) in ("menu", "popup menu")), None),
                                    lambda: "the row's menu; showing: %s" % app.describe_showing())

        def shown():
            return [(r.name, r.description) for r in reader.history_rows()] + [d.name for d in reader.dialogs()]

        before = [None]

        def chosen(name):
            # Each entry changes what shows: a repeat counts again, details open a sheet, a
            # delete takes the row away.
            changed = robot.poll(lambda: robot.steady(shown) not in (None, before[0]), robot.WAIT_LIMIT)
            if name == text("common.details"):
                app.press_key("Escape")
            return changed

        def opened():
            before[0] = shown()
            return open_menu()
        reader.choose_menu_items("history row menu", opened, chosen)

    def test_orca_reads_the_settings_switches_and_the_history(self):
        """Orca, speaking into a file, reads each switch of the settings with its state as the
        focus comes to it, and the new state when Space turns it over; in the history, a failed
        row with "Failed", and the chosen device chip as selected; a notice by its text, once."""
        texts = robot.load_texts("en")
        with robot.Desktop() as desktop:
            app = onboarded(desktop, "Alpha", texts)
            reader = Reader(app, texts)
            robot.fail_next_track_here(app, texts)
            app.open_tab(reader.text("home.settings"))
            app.wait_for_text(reader.text("mediaFolders.description"))
            orca = robot.Orca(desktop)
            try:
                orca.wait_for_speech(["Screen reader on"], robot.START_LIMIT)
                app.bring_to_front()
                for label, _, default in SETTINGS_SWITCHES:
                    name = reader.text(label)
                    control = app.scrolled_to(name, CHECK_ROLES) or reader.check("orca", name)
                    self.focus(app, control, name)
                    state = "checked" if default else "not checked"
                    spoken = orca.wait_for_speech(["%s check box %s" % (name, state)])
                    # Space turns it over; Orca says so.
                    app.press_key("space")
                    reader.expect_checked("orca", control, not default)
                    after = "not checked" if default else "checked"
                    robot.wait_until(lambda: said_state(orca.spoken()[len(spoken):], after),
                                     lambda: "Orca to say %r after Space on %r; it said: %s"
                                     % (after, name, orca.spoken()[len(spoken):]))
                    app.press_key("space")
                    reader.expect_checked("orca", control, default)

                app.open_tab(reader.text("home.history"))
                row = robot.wait_until(lambda: next(iter(reader.history_rows()), None), "the failed history row")
                spoken = orca.spoken()
                self.focus(app, row, row.name)
                robot.wait_until(lambda: row.name in orca.spoken()[len(spoken):]
                                 and reader.text("history.resultFailed") in orca.spoken()[len(spoken):],
                                 lambda: "Orca to read the row with %r; it said: %s"
                                 % (reader.text("history.resultFailed"), orca.spoken()[len(spoken):]))
                chip = reader.check("orca", reader.text("devices.deviceTypes")[6], roles=("radio button",))
                spoken = orca.spoken()
                self.focus(app, chip, chip.name)
                robot.wait_until(lambda: "radio button" in orca.spoken()[len(spoken):]
                                 and re.search(r"(?<!not )\bselected", orca.spoken()[len(spoken):]),
                                 lambda: "Orca to read the chosen chip as selected; it said: %s"
                                 % orca.spoken()[len(spoken):])

                # A notice is announced by its text, once.
                spoken = orca.spoken()
                said = robot.fail_next_track_here(app, texts)
                robot.wait_until(lambda: said in orca.spoken()[len(spoken):],
                                 lambda: "Orca to announce the notice %r; it said: %s" % (said, orca.spoken()[len(spoken):]))
                robot.wait_until(lambda: not robot.steady(lambda: [n for n in app.showing()
                                                                    if robot._role(n) == "notification"]),
                                 "the notice to go")
                if orca.spoken()[len(spoken):].count(said) != 1:
                    reader.fault("orca", "the notice %r was said %d times: %s"
                                 % (said, orca.spoken()[len(spoken):].count(said), orca.spoken()[len(spoken):]))
                # What Orca said, for the test's log.
                print(orca.spoken())
            finally:
                orca.close()
            self.finish([app], [reader])

    @staticmethod
    def focus(app, control, name):
        index = [n.lower() for n in robot.action_names(control)].index("setfocus")
        control.queryAction().doAction(index)
        robot.wait_until(lambda: focused(control), "%s to have the focus" % name)


def main():
    global APP
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args, rest = parser.parse_known_args()
    APP = os.path.abspath(args.app)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
