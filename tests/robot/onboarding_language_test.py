#!/usr/bin/env python3
"""From a fresh store, with a desktop panel that hosts tray items: choosing German in the
onboarding's first step relabels the page and the tray's menu at once; after a restart both
start in German; choosing "System" brings both back to the system's English.

    onboarding_language_test.py --app build/bin/couchwave
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402


def menu_entry(app, name):
    return app._first(None, lambda a: robot._role(a) == "menu item" and a.name == name)


def choose(app, combo, entry):
    """Opens the drop-down and clicks the entry, as a user does with the pointer: in Qt 6.4 the
    drop-down offers no action, and its entries' actions do not choose reliably. The list opens
    at the chosen entry; one above it comes into view as the wheel turns, until it is whole
    (not the first entry showing, which may be cut) or the list is at its top."""
    app.click(combo)
    entries = robot.wait_until(lambda: app.find_all("menu item"), "the drop-down's entries")
    app.wait_until_still(entries[0])

    def in_view():
        entries = app.find_all("menu item")
        found = [a for a in entries if a.name == entry]
        if found and found[0] is not entries[0] and robot.extents(found[0]) != robot.extents(entries[0]):
            return found[0]
        before = robot.extents(entries[0])
        x, y, w, h = robot.extents(entries[len(entries) // 2])
        app.desktop.scroll(x + w / 2, y + h / 2, -1)
        app.wait_until_still(entries[0])
        at_top = robot.extents(app.find_all("menu item")[0]) == before
        return found[0] if found and at_top else None
    item = robot.wait_until(in_view, lambda: "the entry %r in view; showing: %s"
                            % (entry, [a.name for a in app.find_all("menu item")]))
    app.click(item)
    robot.wait_until(lambda: not menu_entry(app, entry), "the drop-down to close")


def page_reads(app, texts):
    """The first step shows the language's heading and its Next button."""
    return (app.text_showing(texts["about"]["tagline"]) is not None
            and any(b.name == texts["common"]["next"] for b in app.find_all("push button")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the couchwave executable")
    options = parser.parse_args()
    english, german = robot.load_texts("en"), robot.load_texts("de")

    def shows(app, panel, texts, what, timeout=robot.WAIT_LIMIT):
        """The page and the tray's menu both read `texts`."""
        robot.wait_until(lambda: page_reads(app, texts),
                         lambda: "the page %s; showing: %s" % (what, app.describe_showing()), timeout)
        panel.wait_for_labels([texts["tray"]["show"], texts["tray"]["quit"]], timeout)

    with robot.Desktop() as desktop, robot.TrayPanel(desktop.env["DBUS_SESSION_BUS_ADDRESS"]) as panel:
        # A fresh store: no language is stored, and the system's language is English.
        app = desktop.start_app(executable=options.app)

        def flow():
            app.window()
            shows(app, panel, english, "in English", robot.START_LIMIT)
            choose(app, app.find("combo box", english["settings"]["language"]), german["settings"]["languageName"])
            shows(app, panel, german, "in German")
            # The choice is stored: a restart shows the onboarding and the tray in German.
            app.restart().window()
            shows(app, panel, german, "in German after a restart", robot.START_LIMIT)
            choose(app, app.find("combo box", german["settings"]["language"]), german["common"]["system"])
            shows(app, panel, english, "in English again")
        problems = robot.flow_problems([app], flow)

    return robot.report("onboarding language", problems)


if __name__ == "__main__":
    sys.exit(main())
