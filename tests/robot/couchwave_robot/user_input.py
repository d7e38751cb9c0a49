"""Acting as a user on one app's window: actions through AT-SPI as a screen reader does them,
and the keyboard, pointer and wheel through xdotool where a control offers no action."""

import subprocess

from . import accessible
from .accessible import (DESTINATION_ROLES, PRESS_ACTIONS, _has_state, _role, _text_of, action_names, describe,
                         extents, is_control)
from .waits import START_LIMIT, XDOTOOL_LIMIT, NoPressAction, poll, steady, wait_until


class UserInput:
    """What a user does to the window of one app (an AccessibleTree with `self.env` and
    `self.desktop`)."""

    def press(self, control):
        """Presses `control` through its AT-SPI action, as a screen reader does."""
        names = action_names(control)
        for i, name in enumerate(names):
            if name.lower() in PRESS_ACTIONS:
                if not control.queryAction().doAction(i):
                    raise NoPressAction("%s refused its %r action" % (describe(control), name))
                return
        raise NoPressAction("%s offers no press action (actions: %s)" % (describe(control), names or "none"))

    def press_named(self, name, within=None, roles=None):
        """Waits for the showing control named `name` (a button, a row, a tab entry) and presses it."""
        control = wait_until(lambda: self.named(name, roles, within),
                             lambda: "a control named %r; showing: %s" % (name, self.describe_showing(within)))
        self.press(control)
        return control

    def open_tab(self, label):
        """Presses the destination named `label` in the side panel, bottom bar or drawer."""
        entry = wait_until(
            lambda: steady(lambda: self._first(None, lambda a: _role(a) in DESTINATION_ROLES and is_control(a)
                                               and a.name == label)),
            lambda: "the destination %r; showing: %s" % (label, self.describe_showing()))
        self.press(entry)
        return entry

    def click(self, control):
        """A pointer click in the middle of `control`, for controls that offer no action."""
        x, y, w, h = extents(control)
        self.desktop.click(x + w / 2, y + h / 2)

    def type_into(self, field, text):
        """Replaces the text of a field and waits until it reads `text`. Through editable text where
        the field offers it; otherwise (Qt 6.4's TextField offers only Text) the field takes the
        focus through its action and the text comes from the keyboard, as a user types it."""
        try:
            editable = field.queryEditableText()
        except NotImplementedError:
            editable = None
        if editable is not None:
            editable.setTextContents(text)
        else:
            # Focus goes only to an item of the active window: with two apps on one desktop the
            # other may be in front.
            self.bring_to_front()
            names = action_names(field)
            if "SetFocus" in names:
                field.queryAction().doAction(names.index("SetFocus"))
            else:
                self.click(field)
            wait_until(lambda: _has_state(field, accessible.pyatspi.STATE_FOCUSED), "%s to take the focus" % describe(field))
            window = self.x_window()
            subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "ctrl+a",
                            "BackSpace", "type", "--delay", "20", text], env=self.env, check=True, capture_output=True,
                           timeout=XDOTOOL_LIMIT)
        wait_until(lambda: _text_of(field) == text, "the field to read %r" % text)

    def scroll_page(self, clicks):
        """Turns the wheel over the middle of the window (down for positive clicks), the window
        brought to the front first so that no other one takes the wheel."""
        self.bring_to_front()
        x, y, w, h = extents(self.window())
        button = "5" if clicks > 0 else "4"
        # No --sync: it would wait forever when the pointer is already there.
        subprocess.run(["xdotool", "mousemove", str(x + w // 2 + 100), str(y + h // 2), "click",
                        "--repeat", str(abs(clicks)), "--delay", "40", button], env=self.env, check=True,
                       capture_output=True)
        self.wait_at_rest()

    def wait_at_rest(self):
        """Waits until the showing controls stand where they stood at the reading before: a page
        the wheel turned has stopped moving, so what shows is what will stay."""
        last = []

        def at_rest():
            now = steady(lambda: [(control.name, extents(control)) for control in self.controls()])
            still = now is not None and last == [now]
            last[:] = [now]
            return still
        wait_until(at_rest, "the page to stop moving")

    def scrolled_to(self, name, roles, first_wait=2.0):
        """The showing control named `name`, the page turned down, then up, until it shows; None
        when it never does. `first_wait` is how long it may take to show before the page turns."""
        def showing():
            return steady(lambda: self._first(None, lambda a: _role(a) in roles and a.name == name))
        found = poll(showing, first_wait)
        for clicks in [3] * 12 + [-3] * 24:
            if found is not None:
                break
            self.scroll_page(clicks)
            found = poll(showing, 0.5)
        return found

    def hover(self, control):
        """The pointer moved over the middle of `control`, as a hand hovers it."""
        x, y, w, h = extents(control)
        subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2)], env=self.env, check=True,
                       capture_output=True, timeout=XDOTOOL_LIMIT)

    def press_key(self, key):
        """A key pressed in the window (an xdotool key name such as "Escape"), the window brought
        to the front first."""
        subprocess.run(["xdotool", "windowactivate", "--sync", self.x_window(), "key", key], env=self.env, check=True,
                       capture_output=True, timeout=XDOTOOL_LIMIT)

    def bring_to_front(self):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.x_window()], env=self.env, capture_output=True,
                       timeout=XDOTOOL_LIMIT)


    def x_window(self):
        found = wait_until(lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid), "--name", "^Couchwave$"],
            env=self.env, capture_output=True, text=True).stdout.split(), "the X window of couchwave", START_LIMIT)
        return found[0]

    def resize(self, width, height):
        """Resizes the window, as a user dragging its border would, and waits until the app follows."""
        window = self.x_window()
        subprocess.run(["xdotool", "windowmove", window, "0", "0", "windowsize", window, str(width), str(height)],
                       env=self.env, check=True, capture_output=True)
        wait_until(lambda: extents(self.window())[2:] == (width, height),
                   "the window to be %dx%d" % (width, height))
