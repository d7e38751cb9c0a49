#!/usr/bin/env python3
"""What a screen reader meets, screen by screen, in real couchwave processes that start from
empty stores: every showing control has a role and a name; every switch, check box and radio
button says whether it is checked, before and after it is toggled by its own action (and the
store follows); a command the peer does not allow is reported disabled, with the reason; every
menu item is chosen by its press action; a sheet is named after its title and its first control
has the focus; Tab goes through a dialog's content before its buttons; while a dialog is open
the page behind it does not act. Each flow runs in a process of its own:

    screen_reader_flows_test.py --app build/bin/couchwave ScreenReaderFlows.test_settings
"""

import argparse
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

APP = None
WIDE = (1000, 760)
# Roles that carry a checked state; each is toggled by its own action.
CHECK_ROLES = ("check box", "radio button", "toggle button")
TOGGLE_ACTIONS = ("toggle", "press")
# The settings' switches by their labels' keys, with their keys in the store and their defaults.
SETTINGS_SWITCHES = (
    ("settings.saveHistory", "save_history", True),
    ("settings.hideUnpairedDevices", "hide_unpaired", False),
    ("settings.blockPairingRequests", "block_unpaired", False),
    ("settings.autostart", "autostart", True),
    ("settings.keepRunningInBackground", "close_to_tray", True),
)


def checked(node):
    return robot._has_state(node, robot.pyatspi.STATE_CHECKED)


def enabled(node):
    return robot._has_state(node, robot.pyatspi.STATE_ENABLED)


def focused(node):
    return robot._has_state(node, robot.pyatspi.STATE_FOCUSED)


class Walker:
    """Reads one app's screens as a screen reader does, and keeps what it found wrong."""

    def __init__(self, app, texts):
        self.app = app
        self.texts = texts
        self.problems = []

    def text(self, dotted, **values):
        return robot.tr(self.texts, dotted, **values)

    def fault(self, screen, message):
        self.problems.append("%s: %s" % (screen, message))

    def walk(self, screen, within=None):
        """Every showing control of the screen (under `within`): each has a role and a name, and
        each that carries a checked state can be toggled by an action. Returns the controls."""
        controls = robot.steady(lambda: self.app.controls(within))
        for control in controls:
            role = robot._role(control)
            if role in ("", "unknown", "invalid", "filler"):
                self.fault(screen, "%s has no role" % robot.describe(control))
            if not robot.has_readable_name(control.name):
                self.fault(screen, "%s has no name" % robot.describe(control))
            if role in CHECK_ROLES and self.toggle_action(control) is None:
                self.fault(screen, "%s offers no toggle (actions: %s)" % (robot.describe(control),
                                                                           robot.action_names(control)))
        return controls

    @staticmethod
    def toggle_action(control):
        names = [n.lower() for n in robot.action_names(control)]
        for wanted in TOGGLE_ACTIONS:
            if wanted in names:
                return names.index(wanted)
        return None

    def check(self, screen, name, within=None, roles=CHECK_ROLES):
        """The showing control named `name` that carries a checked state."""
        return robot.wait_until(
            lambda: self.app.named(name, roles, within),
            lambda: "%s: a check box, switch or radio button named %r; showing: %s"
            % (screen, name, self.app.describe_showing(within)))

    def expect_checked(self, screen, control, wanted):
        if not robot.poll(lambda: checked(control) == wanted, robot.WAIT_LIMIT):
            self.fault(screen, "%s reads %s, not %s" % (robot.describe(control),
                                                        "checked" if checked(control) else "not checked",
                                                        "checked" if wanted else "not checked"))
            return False
        return True

    def toggle(self, screen, control):
        """Toggles `control` through its own action and expects its checked state to turn over."""
        before = checked(control)
        index = self.toggle_action(control)
        if index is None:
            self.fault(screen, "%s cannot be toggled" % robot.describe(control))
            return False
        control.queryAction().doAction(index)
        return self.expect_checked(screen, control, not before)

    def expect_disabled(self, screen, control, reason):
        if enabled(control):
            self.fault(screen, "%s is greyed out but reported enabled" % robot.describe(control))
        if control.description != reason:
            self.fault(screen, "%s says %r, not why it is disabled (%r)" % (robot.describe(control),
                                                                            control.description, reason))

    def choose_menu_items(self, screen, open_menu, expect_chosen):
        """Opens a menu with `open_menu()`, walks it, and for each of its items opens it again,
        presses the item and waits for `expect_chosen(name)`."""
        menu = open_menu()
        items = [c for c in self.walk(screen, menu) if robot._role(c) == "menu item"]
        if not items:
            self.fault(screen, "the menu has no items")
        for name in [item.name for item in items]:
            menu = open_menu()
            item = robot.wait_until(lambda: self.app.named(name, ("menu item",), menu),
                                    "the menu item %r" % name)
            try:
                self.app.press(item)
            except robot.NoPressAction as error:
                self.fault(screen, str(error))
                self.app.press_key("Escape")
                continue
            if not expect_chosen(name):
                self.fault(screen, "pressing the menu item %r did not choose it" % name)

    def focused_control(self, within=None):
        return next((c for c in self.app.controls(within) if focused(c)), None)

    def tab_order(self, within, steps):
        """The names of the controls that the focus visits under `within`, Tab by Tab."""
        names = []
        for _ in range(steps):
            self.app.press_key("Tab")
            control = robot.poll(lambda: self.focused_control(within), 2.0)
            names.append(control.name if control is not None else None)
        return names

    def expect_sheet(self, screen, title):
        """The showing sheet named after its title, with the focus on one of its controls."""
        sheet = robot.poll(lambda: robot.steady(lambda: self.app._first(
            None, lambda a: robot._role(a) == "dialog" and a.name == title)), robot.WAIT_LIMIT)
        if sheet is None:
            unnamed = [a for a in self.app.showing() if robot._role(a) == "dialog"]
            self.fault(screen, "no sheet named %r (dialogs: %s)" % (title, [d.name for d in unnamed]))
            return None
        # Focus is the active window's: the window comes to the front first.
        self.app.bring_to_front()
        if robot.poll(lambda: self.focused_control(sheet), robot.WAIT_LIMIT) is None:
            self.fault(screen, "no control of the sheet %r has the focus" % title)
        return sheet

    def dialogs_named(self, title):
        return [a for a in self.app.showing() if robot._role(a) == "dialog" and a.name == title]

    def expect_blocked_behind(self, screen, dialog_title, row_name):
        """While the dialog `dialog_title` is open, the page's row `row_name` does nothing."""
        row = next((c for c in self.app.controls() if c.name == row_name and not self.inside_dialog(c)), None)
        if row is None:
            return  # not reachable at all: as good
        for index in range(len(robot.action_names(row))):
            row.queryAction().doAction(index)
        if robot.poll(lambda: len(self.dialogs_named(dialog_title)) > 1, 2.0):
            self.fault(screen, "the page behind the dialog %r opened a second one" % dialog_title)

    def history_rows(self):
        """The showing history rows, in the order a screen reader reads them."""
        return [n for n in self.app.find_all("list item") if n.description and " \u2022 " in n.description]

    @staticmethod
    def inside_dialog(node):
        parent = node.parent
        while parent is not None and robot._role(parent) not in ("frame", "application"):
            if robot._role(parent) == "dialog":
                return True
            parent = parent.parent
        return False


def said_state(speech, state):
    """Whether `speech` says `state` ("checked" or "not checked") of a check box."""
    if state == "not checked":
        return "not checked" in speech.lower()
    return re.search(r"(?<!not )\bchecked", speech.lower()) is not None


def onboarded(desktop, alias, texts):
    """An app from an empty store, past its onboarding as its user goes through it."""
    app = desktop.start_app(executable=APP, preferences={"alias": alias}).wait_started()
    app.resize(*WIDE)
    robot.advance_onboarding(app, texts)
    robot.finish_onboarding(app, texts)
    return app


class ScreenReaderFlows(unittest.TestCase):
    def finish(self, apps, walkers):
        problems = [p for w in walkers for p in w.problems]
        for app in apps:
            problems += ["QML warning: " + line for line in app.qml_warnings()]
        self.assertEqual(problems, [], "\n".join(problems))

    def test_settings(self):
        texts = robot.load_texts("en")
        with robot.Desktop() as desktop:
            app = onboarded(desktop, "Alpha", texts)
            walker = Walker(app, texts)
            app.open_tab(walker.text("home.settings"))
            app.wait_for_text(walker.text("mediaFolders.description"))
            walker.walk("settings")

            for label, key, default in SETTINGS_SWITCHES:
                name = walker.text(label)
                control = app.scrolled_to(name, CHECK_ROLES) or walker.check("settings", name)
                walker.expect_checked("settings", control, default)
                for _ in range(2):
                    if walker.toggle("settings", control) and key:
                        # The switch says what is stored, once the app has settled.
                        robot.wait_until(lambda: robot.steady(lambda: (app.stored().get(key), checked(control)))
                                         in ((True, True), (False, False)),
                                         lambda: "%s to read as stored: stored %s, checked %s"
                                         % (name, app.stored().get(key), checked(control)))

            # The language dialog: radio rows, System chosen; the row behind it does not open a second.
            language = walker.text("settings.language")
            app.press(app.scrolled_to(language, robot.DESTINATION_ROLES))
            dialog = app.dialog(language)
            walker.walk("language dialog", dialog)
            system = walker.check("language dialog", walker.text("common.system"), dialog, ("radio button",))
            walker.expect_checked("language dialog", system, True)
            walker.expect_blocked_behind("language dialog", language, language)
            app.press_named(walker.text("common.cancel"), within=dialog)
            robot.wait_until(lambda: not walker.dialogs_named(language), "the language dialog to close")

            # The network dialog's switches: toggled there, and back, then cancelled.
            network = walker.text("settings.portAndDiscovery")
            app.press(app.scrolled_to(network, robot.DESTINATION_ROLES))
            dialog = app.dialog(walker.text("networkSettings.port"))
            walker.walk("network dialog", dialog)
            for label in ("networkSettings.multicastDiscovery", "networkSettings.mdnsDiscovery",
                          "networkSettings.networkScan"):
                control = walker.check("network dialog", walker.text(label), dialog)
                walker.toggle("network dialog", control)
                walker.toggle("network dialog", control)
            walker.expect_blocked_behind("network dialog", walker.text("networkSettings.port"), network)
            app.press_named(walker.text("common.cancel"), within=dialog)
            self.finish([app], [walker])

    def test_remote_panel_menus_and_dialogs(self):
        texts = robot.load_texts("en")
        with robot.Desktop() as desktop:
            a = onboarded(desktop, "Alpha", texts)
            b = onboarded(desktop, "Beta", texts)
            wa, wb = Walker(a, texts), Walker(b, texts)
            text = wa.text

            # The device picker: its rows come before its Cancel on the way of Tab.
            a.open_tab(text("home.devices"))
            a.press(a.find("push button", text("common.add")))
            picker = a.dialog(text("devices.addDevice"))
            a.wait_until_still(picker)
            wa.walk("device picker", picker)
            order = wa.tab_order(picker, 3)
            look_up, cancel = text("devices.lookUpAddress"), text("common.cancel")
            if look_up not in order or (cancel in order and order.index(cancel) < order.index(look_up)):
                wa.fault("device picker", "Tab goes %s, not to the content before the buttons" % order)
            a.press_named(text("common.cancel"), within=picker)
            robot.wait_until(lambda: not wa.dialogs_named(text("devices.addDevice")), "the picker to close")
            robot.pair_by_address(a, b, texts)

            # A's permission editor for Beta: check boxes first on the way of Tab, each toggled by
            # its action; Volume is taken away.
            robot.wait_until(lambda: a.stored().get("devices"), "A to store its pairing with Beta", robot.START_LIMIT)
            # The devices tab lists a pairing made while it was open after the next start.
            a.restart().wait_started()
            a.resize(*WIDE)
            a.open_tab(text("home.devices"))
            a.press(a.find("list item", b.alias, timeout=robot.START_LIMIT))
            editor = a.dialog(b.alias)
            a.wait_until_still(editor)
            wa.walk("permission editor", editor)
            order = wa.tab_order(editor, 3)
            if text("common.cancel") in order or text("common.ok") in order:
                wa.fault("permission editor", "Tab reaches the buttons before the content: %s" % order)
            for label in ("permissions.playback", "permissions.openUrl"):
                box = wa.check("permission editor", text(label), editor)
                wa.expect_checked("permission editor", box, True)
                wa.toggle("permission editor", box)
                wa.toggle("permission editor", box)
            wa.toggle("permission editor", wa.check("permission editor", text("permissions.volume"), editor))
            a.press_named(text("common.ok"), within=editor)
            robot.wait_until(lambda: a.stored_devices()[0].get("allowVolume", True) is False,
                             lambda: "A to store the grant; found so far: %s" % wa.problems)
            robot.wait_until(lambda: b.stored_devices()[0].get("remoteAllowVolume", True) is False,
                             "B to learn that A took the volume grant away", robot.START_LIMIT)

            # B's remote control for Alpha: a sheet named after it, the focus on its first control;
            # the volume buttons report disabled, and why.
            robot.open_remote_panel(b, a, texts)
            sheet = wb.expect_sheet("remote panel", a.alias)
            if sheet is not None:
                wb.walk("remote panel", sheet)
                no_permission = text("common.noPermission")
                for label in ("actions.volumeDown", "actions.mute", "actions.volumeUp"):
                    button = robot.wait_until(lambda: b.named(text(label), None, sheet),
                                              "the button %r" % text(label))
                    wb.expect_disabled("remote panel", button, no_permission)
                for label in ("actions.previousTrack", "actions.nextTrack"):
                    button = b.named(text(label), None, sheet)
                    if button is None or not enabled(button):
                        wb.fault("remote panel", "%r is not an enabled button" % text(label))
                    else:
                        b.press(button)
                        # One after the other, so the history has them in this order.
                        robot.wait_until(lambda: len([x for x in b.stored().get("history", [])]) >=
                                         (1 if label == "actions.previousTrack" else 2), "the command to be stored")
            b.press_key("Escape")
            # The page behind refuses actions until the sheet has gone.
            robot.wait_until(lambda: not b.named(text("actions.previousTrack")), "the remote control to close")

            # The history: newest first, as on screen; each row menu item is chosen by its press.
            b.open_tab(text("home.history"))
            rows = robot.wait_until(lambda: (lambda r: r if len(r) >= 2 else None)(wb.history_rows()),
                                    lambda: "two history rows; showing: %s" % b.describe_showing())
            wb.walk("history", b.find("list", text("home.history")))
            # The reader's order is the screen's, top to bottom.
            tops = [robot.extents(r)[1] for r in rows]
            if tops != sorted(tops):
                wb.fault("history", "the rows read %s, not as shown from the top" % [robot.describe(r) for r in rows])
            self.choose_row_menu(wb, text)

            # A confirmation reads its message and its two buttons, and nothing unnamed.
            b.open_tab(text("home.settings"))
            b.press(b.scrolled_to(text("settings.clearNow"), robot.DESTINATION_ROLES))
            confirm = b.dialog(text("history.clearConfirm"))
            b.wait_until_still(confirm)
            wb.walk("confirm dialog", confirm)
            b.press_named(text("common.cancel"), within=confirm)
            self.finish([a, b], [wa, wb])

    @staticmethod
    def choose_row_menu(walker, text):
        app = walker.app

        def open_menu():
            row = walker.history_rows()[0]
            app.press(robot.wait_until(lambda: app.named(text("common.menu"), ("push button",), row),
                                       "the row's menu button"))
            return robot.wait_until(lambda: next((m for m in app.showing() if robot._role(m) in ("menu", "popup menu")), None),
                                    lambda: "the row's menu; showing: %s" % app.describe_showing())

        def shown():
            return [(r.name, r.description) for r in walker.history_rows()] + \
                [d.name for d in app.showing() if robot._role(d) == "dialog"]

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
        walker.choose_menu_items("history row menu", opened, chosen)

    def test_orca_reads_the_settings_switches(self):
        """Orca, speaking into a file, reads each switch of the settings with its state as the
        focus comes to it, and the new state when Space turns it over."""
        texts = robot.load_texts("en")
        with robot.Desktop() as desktop:
            app = onboarded(desktop, "Alpha", texts)
            walker = Walker(app, texts)
            app.open_tab(walker.text("home.settings"))
            app.wait_for_text(walker.text("mediaFolders.description"))
            orca = robot.Orca(desktop)
            try:
                orca.wait_for_speech(["Screen reader on"], robot.START_LIMIT)
                app.bring_to_front()
                for label, _, default in SETTINGS_SWITCHES:
                    name = walker.text(label)
                    control = app.scrolled_to(name, CHECK_ROLES) or walker.check("orca", name)
                    focus = [n.lower() for n in robot.action_names(control)].index("setfocus")
                    control.queryAction().doAction(focus)
                    robot.wait_until(lambda: focused(control), "%s to have the focus" % name)
                    state = "checked" if default else "not checked"
                    spoken = orca.wait_for_speech(["%s check box %s" % (name, state)])
                    # Space turns it over; Orca says so.
                    app.press_key("space")
                    walker.expect_checked("orca", control, not default)
                    after = "not checked" if default else "checked"
                    robot.wait_until(lambda: said_state(orca.spoken()[len(spoken):], after),
                                     lambda: "Orca to say %r after Space on %r; it said: %s"
                                     % (after, name, orca.spoken()[len(spoken):]))
                    app.press_key("space")
                    walker.expect_checked("orca", control, default)
                # What Orca said, for the test's log.
                print(orca.spoken())
            finally:
                orca.close()
            self.finish([app], [walker])


def main():
    global APP
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args, rest = parser.parse_known_args()
    APP = os.path.abspath(args.app)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
