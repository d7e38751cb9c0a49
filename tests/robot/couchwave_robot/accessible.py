"""Reading one app's accessibility tree as a screen reader does: its showing objects, the
controls among them by role and accessible name, their states, texts and places."""

import unicodedata

from .waits import START_LIMIT, WAIT_LIMIT, RobotError, steady, wait_until

# What a destination of the side panel, drawer or bottom bar may be; a top bar's button of the
# same name (the settings button) is not one.
DESTINATION_ROLES = ("list item", "page tab", "radio button", "menu item", "toggle button")

pyatspi = None  # imported once the session bus exists: libatspi connects on import
Atspi = None


def connect():
    """Imports the AT-SPI bindings, which connect to the session bus this process points at."""
    global pyatspi, Atspi
    import pyatspi as module
    from gi.repository import Atspi as atspi_module
    pyatspi, Atspi = module, atspi_module


def has_readable_name(name):
    """A name a screen reader can say: at least one letter or digit, not only icon glyphs."""
    return any(unicodedata.category(c)[0] in "LN" for c in name or "")


# Roles a user operates; each of them needs a name. A "page tab" is a control only in a tab bar
# ("page tab list"): Qt gives a whole Page that role too.
CONTROL_ROLES = (
    "push button", "toggle button", "check box", "radio button", "list item", "menu item",
    "check menu item", "radio menu item", "combo box", "slider", "spin button", "scroll bar", "text",
    "password text", "entry", "link", "switch", "tree item", "table cell",
)


def is_control(node):
    role = _role(node)
    if role == "page tab":
        parent = node.parent
        return parent is not None and _role(parent) == "page tab list"
    return role in CONTROL_ROLES


PRESS_ACTIONS = ("press", "click", "activate")


def _role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def _child_count(node):
    try:
        return node.childCount
    except Exception:
        return 0


def _child(node, i):
    try:
        return node.getChildAtIndex(i)
    except Exception:
        return None


def _is_showing(node):
    return _has_state(node, pyatspi.STATE_SHOWING)


def _has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def _text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return None


def _inside_control(node):
    try:
        parent = node.parent
        while parent is not None and _role(parent) not in ("application", "frame", "window"):
            if is_control(parent):
                return True
            parent = parent.parent
    except Exception:
        pass  # a popup that closed while the tree was read
    return False


def _has_press_action(node):
    return any(name.lower() in PRESS_ACTIONS for name in action_names(node))


def action_names(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        return []
    except Exception:
        return []


def extents(node):
    """(x, y, width, height) on the screen."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def overlaps(a, b):
    """Whether two extents (x, y, width, height) cover a common place."""
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def describe(node):
    try:
        x, y, w, h = extents(node)
        where = " at %d,%d %dx%d" % (x, y, w, h)
    except Exception:
        where = ""
    return "%s %r%s" % (_role(node), node.name, where)


class AccessibleTree:
    """Finding in the tree of one app's process (`self.process`, whose `self.output()` a
    failure's message carries)."""

    def root(self):
        """This process's application object on the accessibility bus."""
        def lookup():
            if self.process.poll() is not None:
                raise RobotError("couchwave ended with %s:\n%s" % (self.process.returncode, self.output()))
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == self.process.pid:
                        return app
                except Exception:
                    continue  # an application that just went away
            return None
        if self._root is None:
            self._root = wait_until(lookup, "couchwave to appear on the accessibility bus", START_LIMIT)
            # Read every property afresh: polling must see changes, not a cached copy.
            self._root.set_cache_mask(Atspi.Cache.NONE)
        return self._root

    def window(self):
        """The showing top-level window titled "Couchwave"."""
        return wait_until(lambda: self._first(self.root(), lambda a: _role(a) == "frame" and a.name == "Couchwave"),
                          "the Couchwave window", START_LIMIT)

    def showing(self, within=None):
        """Every showing object under `within` (the whole application by default), depth first."""
        result = []

        def visit(node):
            for i in range(_child_count(node)):
                child = _child(node, i)
                if child is None or not _is_showing(child):
                    continue
                result.append(child)
                visit(child)
        visit(within or self.root())
        return result

    def _first(self, within, predicate):
        for node in self.showing(within):
            if predicate(node):
                return node
        return None

    def find(self, role, name, within=None, timeout=WAIT_LIMIT):
        """The first showing control of `role` (an AT-SPI role name such as "push button") named `name`."""
        return wait_until(lambda: steady(lambda: self._first(within, lambda a: _role(a) == role and a.name == name)),
                          lambda: "a %s named %r; showing: %s" % (role, name, self.describe_showing(within)), timeout)

    def find_all(self, role, within=None):
        return [a for a in self.showing(within) if _role(a) == role]

    def controls(self, within=None):
        """The showing objects a user operates: control roles and anything that can be pressed."""
        return [a for a in self.showing(within) if is_control(a) or _has_press_action(a)]

    def text_showing(self, text, within=None):
        """A showing text that reads `text` and is no control's own label, or None."""
        for node in self.showing(within):
            if is_control(node) or _inside_control(node):
                continue
            if node.name == text or _text_of(node) == text:
                return node
        return None

    def wait_for_text(self, text, within=None, timeout=WAIT_LIMIT):
        """Waits until a showing text that is no control's own label reads `text` (a page's
        heading, a notice), and returns it."""
        return wait_until(lambda: steady(lambda: self.text_showing(text, within)),
                          lambda: "the text %r; showing: %s" % (text, self.describe_showing(within)), timeout)

    def named(self, name, roles=None, within=None):
        """The first showing control named `name` (of one of `roles`, when given), or None."""
        return steady(lambda: next((c for c in self.controls(within)
                                    if c.name == name and (roles is None or _role(c) in roles)), None))

    def dialog(self, title):
        """Waits for the showing dialog of that title (a notice is a dialog too, without a title)."""
        return wait_until(lambda: steady(lambda: self._first(None, lambda a: _role(a) == "dialog" and a.name == title)),
                          lambda: "the dialog %r; showing: %s" % (title, self.describe_showing()))

    def describe_showing(self, within=None):
        try:
            return ", ".join("%s %r" % (_role(a), a.name) for a in self.showing(within)[:80])
        except Exception as error:
            return "(the tree could not be read: %s)" % error

    def wait_until_still(self, control, timeout=WAIT_LIMIT):
        """Waits until `control` stops moving (a transition has ended), as three reads in a row agree."""
        reads = []

        def still():
            reads.append(extents(control))
            return len(reads) >= 3 and reads[-1] == reads[-2] == reads[-3]
        wait_until(still, lambda: "%s to stop moving" % describe(control), timeout)
