"""Steps that flows take through the screens: the texts they read, starting apps as a
first-time user has them, pairing through the devices tab, the remote control, the onboarding."""

import json
import os

from .app import HOME_PREFERENCES
from .waits import steady, wait_until

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def load_texts(language="en"):
    """The app's translation table for `language`, as its screens read it."""
    with open(os.path.join(SOURCE_DIR, "assets/i18n/%s.json" % language), encoding="utf-8") as f:
        return json.load(f)


def tr(texts, dotted, **values):
    """The text at a dotted key of a translation table, its {placeholders} filled from `values`."""
    node = texts
    for key in dotted.split("."):
        node = node[key]
    for name, value in values.items():
        node = node.replace("{%s}" % name, value)
    return node


def start_empty(desktop, executable, *aliases, **kwargs):
    """Apps as a first-time user has them once past the onboarding: no paired device and no
    history, one per alias, each running (window shown, server up)."""
    apps = [desktop.add_app(executable=executable, preferences=dict(HOME_PREFERENCES, alias=alias), **kwargs)
            for alias in aliases]
    start_all(*apps)
    return apps


def start_all(*apps):
    """Starts the apps all at once and waits until each window shows and each server runs. A
    first scan probes paired devices once, so it may miss one whose server is not up yet: use
    start_after where one app must find the others."""
    for app in apps:
        app.start()
    for app in apps:
        app.wait_started()


def start_after(peers, app):
    """Starts the peers, waits until they run, then starts `app`: as its user starts it while
    the devices paired with it run already, so that its first scan finds them all."""
    start_all(*peers)
    start_all(app)


def request_pairing(a, b, texts):
    """On A, as its user does: Devices, Add, "Look up IP address", B's address, Submit, Send
    Pairing Request; returns once B shows its pairing page."""
    a.open_tab(tr(texts, "home.devices"))
    a.press(a.find("push button", tr(texts, "common.add")))
    a.press(a.find("list item", tr(texts, "devices.lookUpAddress")))
    a.type_into(a.find("text", tr(texts, "devices.addressHint")), "127.0.0.1:%d" % b.port)
    a.press(a.find("push button", tr(texts, "common.submit")))
    a.wait_for_text(tr(texts, "pairing.confirm", device=b.alias))
    a.press(a.find("push button", tr(texts, "pairing.sendRequest")))
    b.wait_for_text(tr(texts, "pairing.pairWithThisDevice"))


def approve_pairing(a, b, texts):
    """B's user approves the request on its pairing page; returns once A says they are paired."""
    b.press(b.find("push button", tr(texts, "pairing.approve")))
    a.wait_for_text(tr(texts, "pairing.pairedWith", device=b.alias))


def pair_by_address(a, b, texts):
    """A asks B to pair by its address, and B's user approves."""
    request_pairing(a, b, texts)
    approve_pairing(a, b, texts)


def start_paired(desktop, executable, texts, aliases=("Alpha", "Beta"), prepare=None, preferences=None, **kwargs):
    """Two apps as a first-time user has them (see start_empty), running, and A paired with B
    through the screens: on A Devices, Add, "Look up IP address", B's address, Submit, Send
    Pairing Request, approved on B. Returns (a, b) once both stores hold the pairing.
    `preferences` maps an alias to what its store holds besides; `prepare(a, b)` runs before
    they start (to change their environments)."""
    a, b = [desktop.add_app(executable=executable,
                            preferences=dict(HOME_PREFERENCES, alias=alias, **(preferences or {}).get(alias, {})),
                            **kwargs)
            for alias in aliases]
    if prepare:
        prepare(a, b)
    start_all(a, b)
    pair_by_address(a, b, texts)
    wait_until(lambda: a.stored_devices() and b.stored_devices(), "both stores to hold the pairing")
    return a, b


def open_remote_panel(a, b, texts):
    """A's remote control for its paired B: the media tab, a refresh (whose scan probes the
    paired devices at their stored addresses: the namespace has no network for discovery),
    B's row."""
    a.open_tab(tr(texts, "home.media"))
    a.press(a.find("push button", tr(texts, "common.refresh")))
    tile = wait_until(
        lambda: steady(lambda: next((n for n in a.controls() if n.name.startswith(b.alias)), None)),
        lambda: "%s's row in the media tab; showing: %s\n%s" % (b.alias, a.describe_showing(), a.output()[-3000:]))
    a.press(tile)
    a.wait_for_text(b.alias)


def open_this_device(app, texts):
    """The remote control of this device, from the media tab; returns its sheet."""
    app.open_tab(tr(texts, "home.media"))
    this_device = tr(texts, "devices.deviceTypes")[6]
    tile = wait_until(lambda: steady(lambda: next((n for n in app.controls() if n.name.startswith(this_device)), None)),
                      lambda: "this device's tile; showing: %s" % app.describe_showing())
    app.press(tile)
    return app.dialog(this_device)


def fail_next_track_here(app, texts):
    """Next track on this device, where no media player runs: a failed command, and its notice;
    then the remote control closed. Returns the notice's text."""
    sheet = open_this_device(app, texts)
    before = app.stored().get("history", [])
    app.press(app.find("push button", tr(texts, "actions.nextTrack"), within=sheet))
    # A command repeated in a row counts up its entry.
    wait_until(lambda: app.stored().get("history", []) != before, "the failed command to be stored")
    notice = wait_until(lambda: steady(lambda: next((n for n in app.showing() if n.getRoleName() == "notification"),
                                                    None)),
                        lambda: "a notification; showing: %s" % app.describe_showing())
    said = notice.name
    app.press_key("Escape")
    this_device = tr(texts, "devices.deviceTypes")[6]
    wait_until(lambda: not steady(lambda: [a for a in app.showing()
                                           if a.getRoleName() == "dialog" and a.name == this_device]),
               "the remote control to close")
    return said


def onboarding_buttons(app):
    return [a.name for a in app.find_all("push button")]


def advance_onboarding(app, texts):
    """From the onboarding's first step, presses Next until the last step's Get started
    shows. A press while a step still moves is dropped, so Next is pressed again."""
    def next_or_done():
        if tr(texts, "welcome.getStarted") in onboarding_buttons(app):
            return True
        for button in app.find_all("push button"):
            if button.name == tr(texts, "common.next"):
                app.press(button)
                break
        return False
    wait_until(next_or_done, "the last step's Get started")


def finish_onboarding(app, texts):
    """Presses the last step's Get started and waits for the home page's media tab."""
    app.press(app.find("push button", tr(texts, "welcome.getStarted")))
    steps = (tr(texts, "welcome.getStarted"), tr(texts, "common.next"))
    wait_until(lambda: not set(steps) & set(onboarding_buttons(app)),
               lambda: "the onboarding to go; buttons: %s" % onboarding_buttons(app))
    app.wait_for_text(tr(texts, "devices.nearbyDevices"))
