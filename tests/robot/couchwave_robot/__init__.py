"""A user robot for Couchwave: real `couchwave` processes on a private X display, driven
over AT-SPI as a screen reader would drive them.

One `Desktop` per Python process (desktop.py): it starts Xvfb, openbox, a private session bus
and the accessibility bus on it, and points this process at them before pyatspi connects. Each
`App` (app.py) is one `couchwave` process with a home, configuration folders and server port of
its own. Controls are found by role and accessible name (accessible.py) and pressed through
their "Press" action; fields take text through editable text, or from the keyboard where they
offer none (Qt 6.4's TextField) (user_input.py); waits poll the accessibility tree until a
deadline (waits.py). Flows share the steps through the screens (screens.py), stores made
without them (stores.py), and what else runs on the desktop (companions.py). Run it under
scripts/netns-run: couchwave announces itself on the network, so the robot refuses to start
it in the machine's own network namespace.
"""

import faulthandler
import os

from . import accessible
from .accessible import (DESTINATION_ROLES, _has_state, _inside_control, _role, _text_of, action_names, describe,
                         extents, has_readable_name, is_control, overlaps)
from .app import HOME_PREFERENCES, App
from .companions import Orca, TestPlayer, TrayPanel
from .desktop import Desktop
from .processes import free_port
from .reports import flow_problems, report
from .screens import (SOURCE_DIR, advance_onboarding, approve_pairing, fail_next_track_here, finish_onboarding,
                      load_texts, onboarding_buttons, open_remote_panel, open_this_device, pair_by_address,
                      request_pairing, start_after, start_all, start_empty, start_paired, tr)
from .stores import first_start, https_status, paired_record, peer_pair_id, seed_paired, seed_pairing, send_volume_up
from .waits import START_LIMIT, WAIT_LIMIT, XDOTOOL_LIMIT, NoPressAction, RobotError, poll, steady, wait_until

# A flow that hangs prints where, before ctest's time limit kills it without a word.
if os.environ.get("COUCHWAVE_ROBOT_WATCHDOG"):
    faulthandler.dump_traceback_later(float(os.environ["COUCHWAVE_ROBOT_WATCHDOG"]), exit=True)


def __getattr__(name):
    # The AT-SPI bindings exist only once a desktop has connected them.
    if name in ("pyatspi", "Atspi"):
        return getattr(accessible, name)
    raise AttributeError("module %r has no attribute %r" % (__name__, name))
