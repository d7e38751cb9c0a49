"""Waiting in the robot: every wait polls a condition until a deadline, and a failed wait
says what it waited for."""

import time

from gi.repository import GLib

START_LIMIT = 120.0  # seconds; a loaded machine can take a minute to start an app
WAIT_LIMIT = 20.0
XDOTOOL_LIMIT = 30.0  # seconds; an xdotool that waits longer waits for something that never comes
POLL_INTERVAL = 0.1


class RobotError(AssertionError):
    pass


class NoPressAction(RobotError):
    pass


def poll(condition, timeout):
    """Polls `condition` until it returns something true, and returns that; None at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(POLL_INTERVAL)


def steady(read):
    """What `read` finds in the accessibility tree, or None when a node it walked vanished
    while it was read (a sheet closing, a notice going): the next poll reads it again."""
    try:
        return read()
    except GLib.GError:
        return None


def wait_until(condition, what, timeout=WAIT_LIMIT):
    """Polls `condition` until it returns something true, and returns that; raises at the deadline,
    saying what it waited for (`what`, or what it returns when it is a function)."""
    result = poll(condition, timeout)
    if not result:
        raise RobotError("timed out after %.0f s waiting for %s" % (timeout, what() if callable(what) else what))
    return result
