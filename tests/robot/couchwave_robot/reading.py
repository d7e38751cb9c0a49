"""Reading one app's screens as a screen reader does: what each control says (its role, name,
description and states), checked against a table of what it should say, and its choices and
switches turned over by their own actions."""

import re

from . import accessible
from .accessible import _has_state, _role, action_names, describe, has_readable_name
from .screens import tr
from .waits import WAIT_LIMIT, NoPressAction, poll, steady, wait_until

# Roles that carry a checked state; each is turned over by its own action.
CHECK_ROLES = ("check box", "radio button", "toggle button")
MENU_ITEM_ROLES = ("menu item", "check menu item", "radio menu item")
TOGGLE_ACTIONS = ("toggle", "press")
# States a row of a table may state, by the names it uses.
STATES = ("checked", "enabled", "focused", "selected", "checkable")


def state(node, name):
    return _has_state(node, getattr(accessible.pyatspi, "STATE_" + name.upper()))


def checked(node):
    return state(node, "checked")


def focused(node):
    return state(node, "focused")


def said_state(speech, state):
    """Whether `speech` says `state` ("checked" or "not checked") of a check box."""
    if state == "not checked":
        return "not checked" in speech.lower()
    return re.search(r"(?<!not )\bchecked", speech.lower()) is not None


class Says:
    """One control as a screen reader hears it: its role and name and, where given, its
    description (a text, or a pattern it must match from its start) and states (`checked=True`,
    `enabled=False`, ...)."""

    def __init__(self, role, name, description=None, **states):
        unknown = set(states) - set(STATES)
        assert not unknown, "unknown states %s" % unknown
        self.role, self.name, self.description, self.states = role, name, description, states

    def finds(self, node, by_description=True):
        """Whether `node` is this row's control: its role and name, and its description where
        the row gives one as a text (rows of the same name are told apart by it)."""
        return _role(node) == self.role and node.name == self.name and \
            (not by_description or not isinstance(self.description, str) or node.description == self.description)

    def differences(self, node):
        """What `node` says otherwise than this row, or an empty list."""
        found = []
        if isinstance(self.description, re.Pattern):
            if not self.description.match(node.description or ""):
                found.append("description %r does not match %r" % (node.description, self.description.pattern))
        elif self.description is not None and node.description != self.description:
            found.append("description %r, not %r" % (node.description, self.description))
        for name, wanted in self.states.items():
            if state(node, name) != wanted:
                found.append("%s%s" % ("" if wanted else "not ", name) + " expected")
        return found

    def __repr__(self):
        return "%s %r" % (self.role, self.name)


class Reader:
    """Reads one app's screens and keeps what it found wrong."""

    def __init__(self, app, texts):
        self.app = app
        self.texts = texts
        self.problems = []

    def text(self, dotted, **values):
        return tr(self.texts, dotted, **values)

    def fault(self, screen, message):
        self.problems.append("%s: %s" % (screen, message))

    def walk(self, screen, within=None):
        """Every showing control of the screen (under `within`): each has a role and a name, and
        each that carries a checked state can be turned over by an action; every busy indicator
        has a name too. Returns the controls."""
        controls = steady(lambda: self.app.controls(within)) or []
        for control in controls:
            role = _role(control)
            if role in ("", "unknown", "invalid", "filler"):
                self.fault(screen, "%s has no role" % describe(control))
            if not has_readable_name(control.name):
                self.fault(screen, "%s has no name" % describe(control))
            if role in CHECK_ROLES and self.toggle_action(control) is None:
                self.fault(screen, "%s offers no toggle (actions: %s)" % (describe(control), action_names(control)))
        for node in steady(lambda: self.app.showing(within)) or []:
            if _role(node) in ("progress bar", "animation") and not has_readable_name(node.name):
                self.fault(screen, "%s has no name" % describe(node))
        return controls

    def expect(self, screen, table, within=None):
        """Each row of `table` (a list of Says) names a showing control under `within` that says
        what the row says; returns the controls found, by row."""
        found = {}
        for row in table:
            node = poll(lambda: steady(lambda: self.app._first(within, row.finds)), 2.0)
            if node is None and within is None:
                # Further down a page that scrolls.
                self.app.scrolled_to(row.name, (row.role,), 0)
                node = poll(lambda: steady(lambda: self.app._first(within, row.finds)), WAIT_LIMIT)
            if node is None:
                alike = [describe(n) + " described %r" % n.description for n in steady(lambda: self.app.showing(within))
                         or [] if row.finds(n, by_description=False)]
                self.fault(screen, "no %r described %r; alike: %s; showing: %s"
                           % (row, row.description, alike, self.app.describe_showing(within)))
                continue
            found[row.name] = node
            if not poll(lambda: steady(lambda: not row.differences(node)), WAIT_LIMIT):
                self.fault(screen, "%s: %s" % (describe(node), "; ".join(steady(lambda: row.differences(node)) or [])))
        return found

    @staticmethod
    def toggle_action(control, wanted=TOGGLE_ACTIONS):
        names = [n.lower() for n in action_names(control)]
        return next((names.index(w) for w in wanted if w in names), None)

    def check(self, screen, name, within=None, roles=CHECK_ROLES):
        """The showing control named `name` that carries a checked state."""
        return wait_until(lambda: self.app.named(name, roles, within),
                          lambda: "%s: a check box, switch or radio button named %r; showing: %s"
                          % (screen, name, self.app.describe_showing(within)))

    def expect_checked(self, screen, control, wanted):
        if not poll(lambda: checked(control) == wanted, WAIT_LIMIT):
            self.fault(screen, "%s reads %s, not %s" % (describe(control), "checked" if checked(control) else
                                                        "not checked", "checked" if wanted else "not checked"))
            return False
        return True

    def toggle(self, screen, control, action=TOGGLE_ACTIONS):
        """Turns `control` over through its own action and expects its checked state to follow."""
        before = checked(control)
        index = self.toggle_action(control, action)
        if index is None:
            self.fault(screen, "%s offers no %s action (actions: %s)" % (describe(control), "/".join(action),
                                                                         action_names(control)))
            return False
        control.queryAction().doAction(index)
        return self.expect_checked(screen, control, not before)

    def choose_each(self, screen, names, within=None, chosen=None):
        """A group of choices (radio buttons named `names`): each is chosen by its Toggle, then
        by its Press, from another one; then it alone reads checked, and `chosen(name)` (when
        given) says whether the app followed. The choices are found afresh after each one, as
        a screen may make them anew."""
        def reads(wanted):
            return all(steady(lambda: checked(self.check(screen, name, within, ("radio button",)))) == (name == wanted)
                       for name in names)

        def choose(name, action):
            control = self.check(screen, name, within, ("radio button",))
            index = self.toggle_action(control, (action,))
            if index is None:
                self.fault(screen, "%s offers no %s action (actions: %s)" % (describe(control), action,
                                                                             action_names(control)))
                return False
            control.queryAction().doAction(index)
            if not poll(lambda: reads(name), WAIT_LIMIT):
                self.fault(screen, "after its %s, %r does not read as the one checked choice: %s" % (
                    action, name, [(n, steady(lambda: checked(self.check(screen, n, within, ("radio button",)))))
                                   for n in names]))
                return False
            return True

        for action in ("toggle", "press"):
            for i, name in enumerate(names):
                if len(names) > 1:
                    choose(names[(i + 1) % len(names)], "toggle")
                if choose(name, action) and chosen and not poll(lambda: chosen(name), WAIT_LIMIT):
                    self.fault(screen, "choosing %r by its %s action changed nothing" % (name, action))

    def choose_menu_items(self, screen, open_menu, expect_chosen):
        """Opens a menu with `open_menu()`, walks it, and for each of its items opens it again,
        presses the item and waits for `expect_chosen(name)`."""
        menu = open_menu()
        items = [c for c in self.walk(screen, menu) if _role(c) in MENU_ITEM_ROLES]
        if not items:
            self.fault(screen, "the menu has no items")
        for name in [item.name for item in items]:
            menu = open_menu()
            item = wait_until(lambda: self.app.named(name, MENU_ITEM_ROLES, menu), "the menu item %r" % name)
            try:
                self.app.press(item)
            except NoPressAction as error:
                self.fault(screen, str(error))
                self.app.press_key("Escape")
                continue
            if not expect_chosen(name):
                self.fault(screen, "pressing the menu item %r did not choose it" % name)

    def focused_control(self, within=None):
        return next((c for c in steady(lambda: self.app.controls(within)) or [] if focused(c)), None)

    def tab_order(self, within, steps):
        """The names of the controls that the focus visits under `within`, Tab by Tab."""
        names = []
        for _ in range(steps):
            self.app.press_key("Tab")
            control = poll(lambda: self.focused_control(within), 2.0)
            names.append(control.name if control is not None else None)
        return names

    def expect_dialog(self, screen, title, description=""):
        """The showing dialog named after its title, described as given, with the focus on one
        of its controls once it is open."""
        dialog = poll(lambda: steady(lambda: self.app._first(
            None, lambda a: _role(a) == "dialog" and a.name == title)), WAIT_LIMIT)
        if dialog is None:
            self.fault(screen, "no dialog named %r (dialogs: %s)" % (title, [d.name for d in self.dialogs()]))
            return None
        if description is not None and dialog.description != description:
            self.fault(screen, "the dialog %r is described as %r, not %r" % (title, dialog.description, description))
        # Focus is the active window's: the window comes to the front first.
        self.app.bring_to_front()
        if poll(lambda: self.focused_control(dialog), WAIT_LIMIT) is None:
            self.fault(screen, "no control of the dialog %r has the focus" % title)
        return dialog

    def dialogs(self, title=None):
        return [a for a in steady(self.app.showing) or []
                if _role(a) == "dialog" and (title is None or a.name == title)]

    def expect_blocked_behind(self, screen, dialog_title, row_name):
        """While the dialog `dialog_title` is open, the page's row `row_name` does nothing."""
        row = next((c for c in self.app.controls() if c.name == row_name and not self.inside_dialog(c)), None)
        if row is None:
            return  # not reachable at all: as good
        for index in range(len(action_names(row))):
            row.queryAction().doAction(index)
        if poll(lambda: len(self.dialogs(dialog_title)) > 1, 2.0):
            self.fault(screen, "the page behind the dialog %r opened a second one" % dialog_title)

    def history_rows(self):
        """The showing history rows, in the order a screen reader reads them."""
        return [n for n in self.app.find_all("list item") if n.description and " \u2022 " in n.description]

    @staticmethod
    def inside_dialog(node):
        parent = node.parent
        while parent is not None and _role(parent) not in ("frame", "application"):
            if _role(parent) == "dialog":
                return True
            parent = parent.parent
        return False
