#!/usr/bin/env python3
"""The settings screen as a user meets it, with real couchwave processes: a new port in the
network dialog moves the server there; Deutsch, then العربية, then System in the language
dialog change every shown text (Arabic mirrors the window) and the choice survives a restart;
the exported translation file holds the table's bytes. The screenshot walk shows every section
and dialog in one language and theme. Each flow runs in a process of its own:

    settings_flows_test.py --app build/bin/couchwave SettingsFlows.test_a_new_port_moves_the_server
    settings_flows_test.py --app build/bin/couchwave --language ar --theme dark \
        --screenshots build/screenshots/settings SettingsFlows.test_screenshots
"""

import argparse
import os
import sys
import unittest
import urllib.error

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

APP = None
LANGUAGE = "en"
THEME = "light"
SCREENSHOTS = None
WIDE = (1000, 760)
COMPACT = (480, 800)
DESTINATION_ROLES = robot.DESTINATION_ROLES + ("push button",)
FIELD_ROLES = ("text", "entry", "editbar")


def leaves(texts, prefix=""):
    """Every text of a table by its dotted key; the device-type list by index."""
    items = texts.items() if isinstance(texts, dict) else enumerate(texts)
    for key, value in items:
        name = "%s%s" % (prefix, key)
        if isinstance(value, (dict, list)):
            yield from leaves(value, name + ".")
        else:
            yield name, value


def answers_on(port):
    """The HTTP status of the info route on `port`, or None when nothing listens there."""
    try:
        return robot.https_status(port, "/velkor/remote/info")
    except (urllib.error.URLError, ConnectionError, OSError):
        return None


class Screen:
    """The settings screen of one app, reached as a user reaches it."""

    def __init__(self, desktop, app, language="en"):
        self.desktop = desktop
        self.app = app
        self.use(language)

    def use(self, language):
        self.language = language
        self.texts = robot.load_texts(language)

    def text(self, dotted):
        return robot.tr(self.texts, dotted)

    def find(self, name, roles=DESTINATION_ROLES, within=None, timeout=robot.WAIT_LIMIT):
        return robot.wait_until(
            lambda: next((a for a in self.app.showing(within) if robot._role(a) in roles and a.name == name), None),
            lambda: "a control named %r; showing: %s" % (name, self.app.describe_showing(within)), timeout)

    def press(self, name, roles=DESTINATION_ROLES):
        control = self.reach(name, roles)
        self.app.press(control)
        return control

    def reach(self, name, roles=DESTINATION_ROLES):
        """The control named `name`, scrolling the page down, then up, until it shows."""
        return self.app.scrolled_to(name, roles) or self.find(name, roles)

    def open_settings(self):
        self.press(self.text("home.settings"))
        self.app.wait_for_text(self.text("mediaFolders.description"))

    def dialog_closed(self, title):
        return robot.poll(lambda: self.app.text_showing(title) is None, robot.WAIT_LIMIT)

    def shot(self, name):
        self.desktop.park_pointer()
        self.app.screenshot(os.path.join(SCREENSHOTS, "settings-%s-%s-%s.png" % (self.language, THEME, name)))

    def shown_texts(self):
        texts = set()
        for node in self.app.showing():
            texts.add(node.name)
            texts.add(robot._text_of(node))
        texts.discard(None)
        texts.discard("")
        return texts


def started(desktop, **kwargs):
    app = desktop.start_home(APP, **kwargs)
    app.resize(*WIDE)
    return app


class SettingsFlows(unittest.TestCase):
    def assertNoQmlWarnings(self, app):
        self.assertEqual(app.qml_warnings(), [])

    def test_a_new_port_moves_the_server(self):
        with robot.Desktop() as desktop:
            app = started(desktop)
            screen = Screen(desktop, app)
            screen.open_settings()
            old_port, new_port = app.port, robot.free_port()
            self.assertEqual(answers_on(old_port), 200)
            screen.press(screen.text("settings.portAndDiscovery"))
            field = screen.find(screen.text("networkSettings.port"), FIELD_ROLES)
            self.assertEqual(robot._text_of(field), str(old_port))
            app.type_into(field, str(new_port))
            screen.press(screen.text("common.ok"))
            robot.wait_until(lambda: ("Server started. (Port: %d" % new_port) in app.output(),
                             "the server to start on port %d" % new_port)
            robot.wait_until(lambda: answers_on(new_port) == 200, "the server to answer on port %d" % new_port)
            self.assertIsNone(answers_on(old_port))
            self.assertEqual(app.stored()["port"], new_port)
            # The row shows the new port.
            row = screen.find(screen.text("settings.portAndDiscovery"))
            robot.wait_until(lambda: row.description == str(new_port), "the port row to show %d" % new_port)
            self.assertNoQmlWarnings(app)

    def test_each_language_relabels_everything_and_survives_a_restart(self):
        with robot.Desktop() as desktop:
            # A folder whose name is no word of any table: the user's own names stay as they are.
            app = started(desktop, preferences={"media_folders": ["/srv/media/cw-0417"]})
            screen = Screen(desktop, app)
            screen.open_settings()
            english = dict(leaves(robot.load_texts("en")))

            for language, name in (("de", "Deutsch"), ("ar", "العربية")):
                screen.press(screen.text("settings.language"))
                screen.press(name)
                translated = dict(leaves(robot.load_texts(language)))
                screen.use(language)
                screen.find(screen.text("settings.language"))
                # No English text that reads otherwise in this language is left, here or at the top.
                english_only = {english[key] for key in english if translated[key] != english[key]}
                english_only -= set(translated.values())
                for place in ("where the dialog was", "at the top"):
                    left = sorted(screen.shown_texts() & english_only)
                    self.assertEqual(left, [], "still in English after choosing %s, %s" % (language, place))
                    app.scroll_page(-40)
                    app.wait_for_text(screen.text("mediaFolders.description"))
                self.assertEqual(app.stored().get("locale"), language)

            # Arabic mirrors: the side panel's destinations sit on the right.
            x, _, width, _ = robot.extents(app.window())
            entry = screen.find(screen.text("home.about"))
            ex, _, ew, _ = robot.extents(entry)
            self.assertGreater(ex + ew / 2, x + width / 2, "the side panel is not on the right")

            app.restart().resize(*WIDE)
            screen.open_settings()
            self.assertEqual(app.stored().get("locale"), "ar")

            screen.press(screen.text("settings.language"))
            # The dialog's row: the theme's choice behind it is named "System" too.
            app.press_named(screen.text("common.system"), within=app.dialog(screen.text("settings.language")),
                            roles=("radio button",))
            screen.use("en")
            screen.find(screen.text("settings.language"))
            robot.wait_until(lambda: "locale" not in app.stored(), "the locale key to go")
            app.restart().resize(*WIDE)
            screen.open_settings()
            self.assertNoQmlWarnings(app)

    def test_the_exported_translation_file_is_the_table(self):
        with robot.Desktop() as desktop:
            app = started(desktop, language="de")
            screen = Screen(desktop, app, "de")
            screen.open_settings()
            screen.press(screen.text("settings.language"))
            screen.press(screen.text("settings.editTranslation"))
            name = "Couchwave (de).json"
            field = robot.wait_until(
                lambda: next((n for n in app.showing() if robot._role(n) in FIELD_ROLES
                              and robot._text_of(n) == name), None),
                lambda: "the save dialog's file name %r; showing: %s" % (name, app.describe_showing()))
            self.assertIsNotNone(field)
            save = next(n for n in app.showing() if robot._role(n) == "push button" and n.name in ("Save", "Open"))
            # Qt's own dialog buttons answer no "Press" (Qt 6.4): a pointer click, as a user's.
            app.click(save)
            target = os.path.join(app.env["HOME"], name)
            robot.wait_until(lambda: os.path.exists(target), "the file %s" % target)
            with open(os.path.join(robot.SOURCE_DIR, "assets/i18n/de.json"), "rb") as shipped, open(target, "rb") as written:
                robot.wait_until(lambda: os.path.getsize(target) == os.path.getsize(shipped.name), "the whole file")
                self.assertEqual(written.read(), shipped.read())
            self.assertNoQmlWarnings(app)

    def test_screenshots(self):
        with robot.Desktop() as desktop:
            preferences = {"media_folders": [os.path.join("/srv", "media", "Films")]}
            app = started(desktop, language=LANGUAGE, theme=THEME, preferences=preferences)
            screen = Screen(desktop, app, LANGUAGE)
            screen.open_settings()
            app.wait_until_still(screen.find(screen.text("mediaFolders.addFolder")))
            screen.shot("1-media")
            for number, (section, row) in enumerate((("home.history", "settings.clearNow"),
                                                     ("settings.sectionNetwork", "settings.blockPairingRequests"),
                                                     ("settings.sectionColorsUi", "appearance.accentColor"),
                                                     ("settings.sectionApplication", "about.homepage")), start=2):
                for _ in range(20):
                    found = next((n for n in app.showing() if n.name == screen.text(row)), None)
                    if found is not None:
                        _, y, _, h = robot.extents(found)
                        wx, wy, ww, wh = robot.extents(app.window())
                        if y + h <= wy + wh:
                            break
                    app.scroll_page(2)
                screen.shot("%d-%s" % (number, section.split(".")[-1]))

            screen.press(screen.text("settings.language"))
            app.wait_for_text(screen.text("settings.language"))
            robot.wait_until(lambda: screen.find("Deutsch"), "the languages' names")
            screen.shot("6-language-dialog")
            screen.press(screen.text("settings.editTranslation"))
            robot.wait_until(lambda: next((n for n in app.showing() if robot._role(n) in FIELD_ROLES
                                           and (robot._text_of(n) or "").endswith(".json")), None),
                             "the save dialog")
            screen.shot("7-save-dialog")
            # The save dialog (Qt's own texts) came last: its Cancel is the last one.
            def cancels():
                return [n for n in app.showing() if robot._role(n) == "push button" and n.name == "Cancel"]
            before = len(cancels())
            app.click(cancels()[-1])
            robot.wait_until(lambda: len(cancels()) == before - 1, "the save dialog to go")
            screen.press(screen.text("common.cancel"))

            app.scroll_page(-40)
            screen.press(screen.text("settings.portAndDiscovery"))
            port_field = screen.text("networkSettings.port")
            screen.find(port_field, FIELD_ROLES)
            screen.shot("8-network-dialog")
            screen.press(screen.text("common.cancel"))
            # The next row answers once the dialog has gone, not while it fades out over it.
            robot.wait_until(lambda: not any(n.name == port_field for n in app.showing()), "the network dialog to go")

            screen.press(screen.text("mediaFolders.fileExtensions"))
            screen.find(screen.text("common.ok"))
            screen.shot("9-extensions-prompt")
            screen.press(screen.text("common.cancel"))

            # The compact layout: the drawer opens the settings as a page of their own.
            app.resize(*COMPACT)
            screen.press(screen.text("common.navigationBar"))
            drawer_entries = [n for n in app.showing() if n.name == screen.text("home.settings")
                              and robot._role(n) in DESTINATION_ROLES]
            app.press(drawer_entries[-1])
            app.wait_for_text(screen.text("mediaFolders.description"))
            robot.wait_until(lambda: screen.find(screen.text("common.back")), "the page's back button")
            screen.shot("10-standalone")
            for control in app.controls():
                self.assertTrue(robot.has_readable_name(control.name), "%s has no name" % robot.describe(control))
            self.assertNoQmlWarnings(app)

    def test_a_short_compact_window_in_greek(self):
        """At 480 x 600 in Greek: the settings page as a page of its own, then a notice (a command
        received) while the network dialog is open: the dialog's buttons stay above the notice."""
        with robot.Desktop() as desktop:
            alpha, beta = robot.first_start(desktop, APP, "Alpha", "Beta", language="el", theme=THEME)
            robot.seed_pairing(alpha, beta)
            alpha.start()
            alpha.wait_server()
            alpha.resize(480, 600)
            screen = Screen(desktop, alpha, "el")
            screen.press(screen.text("common.navigationBar"))
            drawer_entries = [n for n in alpha.showing() if n.name == screen.text("home.settings")
                              and robot._role(n) in DESTINATION_ROLES]
            alpha.press(drawer_entries[-1])
            alpha.wait_for_text(screen.text("mediaFolders.description"))
            for _ in range(20):
                found = next((n for n in alpha.showing() if n.name == screen.text("about.homepage")), None)
                if found is not None:
                    _, y, _, h = robot.extents(found)
                    _, wy, _, wh = robot.extents(alpha.window())
                    if y + h <= wy + wh:
                        break
                alpha.scroll_page(2)
            screen.shot("compact-application")

            # Back up to the network row, a few wheel turns at a time, until it is in the window.
            network = None
            for _ in range(30):
                # The row is a button that opens a dialog; its label is not a control.
                network = next((n for n in alpha.showing() if n.name == screen.text("settings.portAndDiscovery")
                                and robot.is_control(n)), None)
                if network is not None:
                    _, y, _, h = robot.extents(network)
                    _, wy, _, wh = robot.extents(alpha.window())
                    if y >= wy + 56 and y + h <= wy + wh:
                        break
                alpha.scroll_page(-2)
            self.assertIsNotNone(network, "no network row; showing: %s" % alpha.describe_showing())
            alpha.press(network)
            screen.find(screen.text("networkSettings.port"), FIELD_ROLES)
            dialog_buttons = [screen.find(screen.text(name), ("push button",)) for name in ("common.cancel", "common.ok")]
            self.assertNotIn(robot.send_volume_up(alpha, beta), (401, 403))
            notice = robot.wait_until(
                lambda: next((n for n in alpha.showing() if "Beta" in (n.name or "") and not robot.is_control(n)), None),
                "the notice of the received command")
            # Read while the notice shows (it goes after a few seconds), then the picture.
            alpha.wait_until_still(notice)
            _, notice_top, _, _ = robot.extents(notice)
            for button in dialog_buttons:
                _, y, _, h = robot.extents(button)
                self.assertLessEqual(y + h, notice_top, "the notice covers %s" % robot.describe(button))
            screen.shot("notice-over-dialog")
            self.assertNoQmlWarnings(alpha)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--language", default="en")
    parser.add_argument("--theme", default="light")
    parser.add_argument("--screenshots", default=os.path.join(robot.SOURCE_DIR, "build", "screenshots", "settings"))
    args, rest = parser.parse_known_args()
    APP, LANGUAGE, THEME, SCREENSHOTS = args.app, args.language, args.theme, args.screenshots
    unittest.main(argv=[sys.argv[0]] + rest)
