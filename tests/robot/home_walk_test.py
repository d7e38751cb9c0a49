#!/usr/bin/env python3
"""Walks every tab and destination of the home page in the wide and the compact layout, in one
language, as a user with a screen reader would: destinations found by role and name, pressed
through their action. Checks that every control has a name, that the app printed no QML
warning, and that in Arabic the navigation sits on the right. Takes a screenshot of each step.

    home_walk_test.py --app build/bin/couchwave --language ar --screenshots build/screenshots/robot
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

TABS = ("media", "history", "devices", "settings", "about")
BAR_TABS = 3  # the bottom bar holds media, history and devices
RIGHT_TO_LEFT = ("ar",)
# A press whose effect has not shown by then counts as doing nothing.
PRESS_EFFECT_LIMIT = 10.0


def compact_breakpoint():
    with open(os.path.join(robot.SOURCE_DIR, "app/ui/controls/layout_rules.h"), encoding="utf-8") as f:
        return float(re.search(r"kCompactBreakpoint\s*=\s*([\d.]+)", f.read()).group(1))


def window_sizes():
    """A desktop window of the wide layout and a phone-sized one of the compact layout."""
    breakpoint = compact_breakpoint()
    wide, compact = (1000, 700), (480, 800)
    assert compact[0] < breakpoint <= wide[0], "the walk's sizes no longer straddle the breakpoint"
    return wide, compact


class Walk:
    def __init__(self, desktop, app, language, texts, screenshots):
        self.desktop = desktop
        self.app = app
        self.language = language
        self.labels = [texts["home"][tab] for tab in TABS]
        # A built tab is told by a text of its own; the placeholders show their label.
        self.page_marks = {self.labels[0]: texts["devices"]["nearbyDevices"],
                           self.labels[2]: texts["settings"]["otherDevicesSeeThisDeviceAs"],
                           self.labels[3]: texts["mediaFolders"]["description"]}
        # What each tab's page shows: its label, or the about page's summary.
        self.page_texts = self.labels[:-1] + [texts["about"]["summary"]]
        self.menu_name = texts["common"]["navigationBar"]
        self.screenshots = screenshots
        self.layout = ""
        self.problems = []
        self._seen = set()

    def problem(self, text, key=None):
        key = key or text
        if key not in self._seen:
            self._seen.add(key)
            self.problems.append("%s %s: %s" % (self.language, self.layout, text))

    def shot(self, name):
        self.desktop.park_pointer()
        self.app.screenshot(os.path.join(self.screenshots, "%s-%s-%s.png" % (self.language, self.layout, name)))

    def identity(self, control):
        """The same control across steps, though it moves or its width follows its text: its
        place in the accessibility tree."""
        path = []
        node = control
        while node is not None and robot._role(node) != "application":
            path.append(node.getIndexInParent())
            node = node.parent
        return (self.layout, robot._role(control), control.name, tuple(reversed(path)))

    def check_names(self):
        for control in self.app.controls():
            if not robot.has_readable_name(control.name):
                self.problem("%s has no accessible name" % robot.describe(control),
                             key=("name",) + self.identity(control))

    def press(self, control, effect, what):
        """Presses through the accessibility action; a control that offers none, or whose action
        does nothing, is a problem, and a pointer click stands in so the walk goes on."""
        label = robot.describe(control)
        key = ("press",) + self.identity(control)
        if key not in self._seen:
            try:
                self.app.press(control)
                if robot.poll(effect, PRESS_EFFECT_LIMIT):
                    return
                self.problem("pressing %s through its action did not %s" % (label, what), key=key)
            except robot.NoPressAction as error:
                self.problem(str(error), key=key)
        self.app.click(control)
        robot.wait_until(effect, what)

    def entries(self, name):
        """The showing destinations named `name`. One without that name but showing it as its
        text is a problem (the name check lists it too), and is found by its text so the walk
        goes on."""
        items = [a for a in self.app.showing() if robot._role(a) in robot.DESTINATION_ROLES and robot.is_control(a)]
        named = [a for a in items if a.name == name]
        if named:
            return named
        shown = [a for a in items if any(robot._role(c) == "label" and c.name == name for c in self.app.showing(a))]
        for item in shown:
            self.problem("a destination reads %r but is named %r" % (name, item.name),
                         key=(self.layout, "entry name", name))
        return shown

    def page_shows(self, label):
        return self.app.text_showing(self.page_marks.get(label, label)) is not None

    def window_box(self):
        return robot.extents(self.app.window())

    def check_on_the_right(self, controls, what):
        x, _, width, _ = self.window_box()
        for control in controls:
            cx, _, cw, _ = robot.extents(control)
            if cx + cw / 2 <= x + width / 2:
                self.problem("%s is on the left, not the right: %s in a window at x %d..%d"
                             % (what, robot.describe(control), x, x + width), key=(self.layout, what))

    # The wide layout: the side panel holds all five destinations.
    def walk_wide(self, size):
        self.layout = "wide"
        self.app.resize(*size)
        robot.wait_until(lambda: all(self.entries(label) for label in self.labels),
                         lambda: "the side panel's destinations; showing: " + self.app.describe_showing())
        for tab, label, text in zip(TABS, self.labels, self.page_texts):
            entry = self.entries(label)[0]
            self.press(entry, lambda: self.page_shows(text), "show the %s tab" % tab)
            self.check_names()
            self.shot(tab)
        if self.language in RIGHT_TO_LEFT:
            self.check_on_the_right([self.entries(label)[0] for label in self.labels], "the side panel")

    # The compact layout: a bottom bar for three tabs, a drawer behind the menu button for all five.
    def walk_compact(self, size):
        self.layout = "compact"
        self.app.resize(*size)
        robot.wait_until(lambda: all(self.entries(label) for label in self.labels[:BAR_TABS])
                         and not self.entries(self.labels[3]),
                         lambda: "the bottom bar's destinations; showing: " + self.app.describe_showing())
        bar = [self.entries(label)[0] for label in self.labels[:BAR_TABS]]
        for tab, label, entry in zip(TABS, self.labels, bar):
            self.press(entry, lambda: self.page_shows(label), "show the %s tab" % tab)
            self.check_names()
            self.shot(tab)
        if self.language in RIGHT_TO_LEFT:
            starts = [robot.extents(entry)[0] for entry in bar]
            if starts != sorted(starts, reverse=True):
                self.problem("the bottom bar runs left to right: %s" % ", ".join(robot.describe(e) for e in bar))

        in_bar = {self.identity(entry) for entry in bar}
        for index, (tab, label, text) in enumerate(zip(TABS, self.labels, self.page_texts)):
            self.open_drawer(first=index == 0)
            entry = next(e for e in self.entries(label) if self.identity(e) not in in_bar)
            if index < BAR_TABS:
                self.press(entry, lambda: not self.entries(self.labels[3]) and self.page_shows(label),
                           "close the drawer and show the %s tab" % tab)
                continue
            # Settings and about open as pages of their own, over the home page.
            self.press(entry, lambda: not self.entries(self.labels[0]) and self.page_shows(text),
                       "open the %s page" % tab)
            self.app.wait_until_still(self.app.text_showing(text))
            self.check_names()
            self.shot("page-" + tab)
            self.go_back()

    def menu_button(self):
        named = [a for a in self.app.find_all("push button") if a.name == self.menu_name]
        if named:
            return named[0]
        self.problem("no button is named %r (the menu button's tooltip)" % self.menu_name)
        button = self.top_bar_button()
        if button is None:
            raise robot.RobotError("no button in the top bar; showing: " + self.app.describe_showing())
        return button

    def top_bar_button(self):
        """The first button of the showing top bar: the menu button, or a pushed page's back button."""
        for bar in self.app.find_all("tool bar"):
            buttons = self.app.find_all("push button", within=bar)
            if buttons:
                return buttons[0]
        return None

    def open_drawer(self, first):
        self.press(self.menu_button(), lambda: self.entries(self.labels[3]), "open the drawer")
        if first:
            self.app.wait_until_still(self.entries(self.labels[3])[0])
            self.check_names()
            self.shot("drawer")
            if self.language in RIGHT_TO_LEFT:
                self.check_on_the_right(self.entries(self.labels[3]), "the drawer")

    def go_back(self):
        back = robot.wait_until(self.top_bar_button, lambda: "the page's back button; showing: "
                                + self.app.describe_showing())
        self.press(back, lambda: self.entries(self.labels[0]), "go back to the home page")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the couchwave executable")
    parser.add_argument("--language", required=True, help="a language tag of assets/i18n, e.g. ar")
    parser.add_argument("--theme", choices=("light", "dark"), default="light")
    parser.add_argument("--screenshots", required=True, help="the folder for the screenshots")
    options = parser.parse_args()
    wide, compact = window_sizes()
    texts = robot.load_texts(options.language)
    name = options.language if options.theme == "light" else "%s_%s" % (options.language, options.theme)

    with robot.Desktop() as desktop:
        # The walk is of the home page: a store that completed the onboarding goes straight to it.
        app = desktop.start_app(executable=options.app, language=options.language, theme=options.theme,
                                preferences=robot.HOME_PREFERENCES)
        walk = Walk(desktop, app, name, texts, options.screenshots)
        try:
            app.wait_started()
            walk.walk_wide(wide)
            walk.walk_compact(compact)
        except robot.RobotError as error:
            walk.problem("the walk stopped: %s" % error)
        for line in app.qml_warnings():
            walk.problem("QML warning: " + line)
        if app.process.poll() is not None:
            walk.problem("couchwave ended during the walk with %s" % app.process.returncode)
        if any("the walk stopped" in p or "ended" in p for p in walk.problems):
            print(app.output(), file=sys.stderr)

    for line in walk.problems:
        print("FAIL", line)
    print("home walk in %s: %d problems; screenshots in %s" % (name, len(walk.problems), options.screenshots))
    return 1 if walk.problems else 0


if __name__ == "__main__":
    sys.exit(main())
