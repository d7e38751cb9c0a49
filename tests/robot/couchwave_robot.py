"""A user robot for Couchwave: real `couchwave` processes on a private X display, driven
over AT-SPI as a screen reader would drive them.

One `Desktop` per Python process: it starts Xvfb, openbox, a private session bus and the
accessibility bus on it, and points this process at them before pyatspi connects. Each
`App` is one `couchwave` process with a home, configuration folders and server port of its
own. Controls are found by role and accessible name and pressed through their "Press"
action; fields take text through editable text, or from the keyboard where they offer none
(Qt 6.4's TextField); waits poll the accessibility tree until a deadline. Run it under
scripts/netns-run: couchwave announces itself on the network, so the robot refuses to start
it in the machine's own network namespace.
"""

import faulthandler
import json
import os
import random
import re
import select
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata
import urllib.error
import urllib.request

from gi.repository import GLib

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCREEN_SIZE = (1280, 1024)
START_LIMIT = 120.0  # seconds; a loaded machine can take a minute to start an app
# A daemon of the desktop that has not come up within a minute, even on a loaded machine, waits
# for something that never comes: the desktop starts afresh, up to three times.
DESKTOP_START_LIMIT = 60.0
DESKTOP_ATTEMPTS = 3
WAIT_LIMIT = 20.0
XDOTOOL_LIMIT = 30.0  # seconds; an xdotool that waits longer waits for something that never comes
POLL_INTERVAL = 0.1
# A store whose onboarding is done: the app starts at the home page.
HOME_PREFERENCES = {"version": 2, "welcome_completed": True}
# What a destination of the side panel, drawer or bottom bar may be; a top bar's button of the
# same name (the settings button) is not one.
DESTINATION_ROLES = ("list item", "page tab", "radio button", "menu item", "toggle button")

# A flow that hangs prints where, before ctest's time limit kills it without a word.
if os.environ.get("COUCHWAVE_ROBOT_WATCHDOG"):
    faulthandler.dump_traceback_later(float(os.environ["COUCHWAVE_ROBOT_WATCHDOG"]), exit=True)

pyatspi = None  # imported once the session bus exists: libatspi connects on import
Atspi = None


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


# Ports this process handed out: two apps of one flow never get the same one.
_handed_out_ports = set()
LOWEST_PORT = 10000


def _ephemeral_ports_start():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def free_port():
    """A port for an app's server (TCP, and UDP for its multicast listener) that is free now.
    It lies below the system's ephemeral range: a port from that range (what binding port 0
    gives) can be taken as the source port of any outgoing connection of another test before
    the app binds it, and the app's server then never starts."""
    highest = max(_ephemeral_ports_start(), LOWEST_PORT + 1000)
    while True:
        port = random.randrange(LOWEST_PORT, highest)
        if port in _handed_out_ports:
            continue
        try:
            for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
                with socket.socket(socket.AF_INET, kind) as probe:
                    probe.bind(("0.0.0.0", port))
        except OSError:
            continue
        _handed_out_ports.add(port)
        return port


def in_own_network_namespace():
    """Whether this process runs outside the machine's network namespace (the one of process 1)."""
    try:
        return os.stat("/proc/self/ns/net").st_ino != os.stat("/proc/1/ns/net").st_ino
    except OSError:
        # Without the right to look at process 1: only loopback is a namespace of our own.
        return [name for _, name in socket.if_nameindex()] == ["lo"]


def has_readable_name(name):
    """A name a screen reader can say: at least one letter or digit, not only icon glyphs."""
    return any(unicodedata.category(c)[0] in "LN" for c in name or "")


def _start(argv, env, log, **kwargs):
    # A process group of its own, so that stopping it also ends what it started.
    return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True, **kwargs)


def _stop(process, grace=5.0):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(grace)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait(grace)
    except ProcessLookupError:
        pass


def _read_line(process, pipe, timeout, what):
    """The first line a starting daemon writes to `pipe` (its display or bus address)."""
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or process.poll() is not None:
            raise RobotError("%s did not start" % what)
        ready, _, _ = select.select([pipe], [], [], left)
        if ready:
            chunk = os.read(pipe, 4096)
            if not chunk:
                raise RobotError("%s did not start" % what)
            data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


class Desktop:
    """Xvfb with openbox, a private session bus and the accessibility bus on it."""

    def __init__(self, size=SCREEN_SIZE):
        self.size = size
        self.folder = tempfile.mkdtemp(prefix="couchwave-robot-")
        self._processes = []
        self.apps = []
        self.env = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        global pyatspi, Atspi
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "SESSION_MANAGER",
                            "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_LOGGING_RULES",
                            "QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_SCALE_FACTOR", "LANGUAGE", "LC_ALL")}
        env.update(self.private_folders(os.path.join(self.folder, "desktop")))
        # A fixed system locale, so only the app's own language setting varies.
        env["LANG"] = "C.UTF-8"

        # A daemon that ends or never comes up fails only that attempt: the next one starts the
        # whole desktop afresh, and the last one's failure carries what the daemons said.
        for attempt in range(1, DESKTOP_ATTEMPTS + 1):
            try:
                self._start_daemons(env, attempt)
                break
            except RobotError as error:
                said = self._daemon_output()
                self._stop_daemons()
                if attempt == DESKTOP_ATTEMPTS:
                    raise RobotError("%s; the desktop's daemons said:\n%s" % (error, said)) from None
                print("robot: the desktop did not start (%s), attempt %d of %d; its daemons said:\n%s"
                      % (error, attempt, DESKTOP_ATTEMPTS, said), file=sys.stderr, flush=True)

        self.env = env
        # This process is the screen reader: it talks to the same buses and display.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_RUNTIME_DIR"):
            os.environ[key] = env[key]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        import pyatspi as module
        from gi.repository import Atspi as atspi_module
        pyatspi, Atspi = module, atspi_module

    def _start_daemons(self, env, attempt):
        """Xvfb, the session bus, openbox and the accessibility bus, each waited for; sets
        DISPLAY and DBUS_SESSION_BUS_ADDRESS in `env`."""
        # What the daemons say, for a failure's message.
        self.log_path = os.path.join(self.folder, "desktop-%d.log" % attempt)
        self._log = open(self.log_path, "wb")
        log = self._log

        # Xvfb picks a free display and writes its number once it is ready. It never resets: a
        # reset when the last client leaves (a probe, or a straggler of an earlier desktop on
        # the same display number) drops a client that is connecting meanwhile.
        read_end, write_end = os.pipe()
        xvfb = _start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.size,
                       "-nolisten", "tcp", "-noreset", "+extension", "RANDR"], env, log, pass_fds=(write_end,))
        os.close(write_end)
        self._processes.append(xvfb)
        try:
            env["DISPLAY"] = ":" + _read_line(xvfb, read_end, DESKTOP_START_LIMIT, "Xvfb")
        finally:
            os.close(read_end)

        read_end, write_end = os.pipe()
        bus = _start(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end,
                      "--address=unix:path=" + os.path.join(self.folder, "session_bus-%d" % attempt)],
                     env, log, pass_fds=(write_end,))
        os.close(write_end)
        self._processes.append(bus)
        try:
            env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(bus, read_end, DESKTOP_START_LIMIT, "the session bus")
        finally:
            os.close(read_end)

        openbox = _start(["openbox", "--sm-disable"], env, log)
        self._processes.append(openbox)
        self._wait_running("openbox to manage the display", lambda: self._window_manager_running(env),
                           {"Xvfb": xvfb, "the session bus": bus, "openbox": openbox})

        launcher = shutil.which("at-spi-bus-launcher") or "/usr/libexec/at-spi-bus-launcher"
        self._processes.append(_start([launcher, "--launch-immediately"], env, log))
        self._wait_running("the accessibility bus", lambda: self._accessibility_bus(env),
                           {"Xvfb": xvfb, "the session bus": bus, "openbox": openbox})

    @staticmethod
    def _wait_running(what, condition, daemons):
        """Waits for `condition`; a daemon that ends meanwhile fails the wait at once."""
        def ready():
            for name, process in daemons.items():
                if process.poll() is not None:
                    raise RobotError("%s ended with code %d while waiting for %s" % (name, process.returncode, what))
            return condition()
        wait_until(ready, what, DESKTOP_START_LIMIT)

    def _daemon_output(self):
        if getattr(self, "_log", None):
            self._log.flush()
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return "\n".join(f.read().splitlines()[-30:])
        except (AttributeError, OSError):
            return ""

    def _stop_daemons(self):
        for process in reversed(self._processes):
            _stop(process)
        self._processes = []
        if getattr(self, "_log", None):
            self._log.close()
            self._log = None

    @staticmethod
    def private_folders(home):
        folders = {"HOME": home}
        for key, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                         ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
            folders[key] = os.path.join(home, sub)
            os.makedirs(folders[key], mode=0o700, exist_ok=True)
        return folders

    @staticmethod
    def _window_manager_running(env):
        try:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                   capture_output=True, text=True, timeout=XDOTOOL_LIMIT)
        except subprocess.TimeoutExpired:
            return False
        return probe.returncode == 0 and "window id" in probe.stdout

    @staticmethod
    def _accessibility_bus(env):
        # Asked without activating it, so the bus does not start a second launcher.
        probe = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                               env=env, capture_output=True, text=True, timeout=XDOTOOL_LIMIT)
        return probe.returncode == 0 and "boolean true" in probe.stdout

    def close(self):
        for app in reversed(self.apps):
            app.stop()
        self._stop_daemons()
        shutil.rmtree(self.folder, ignore_errors=True)

    def screenshot(self, path, crop=None):
        """The Xvfb screen as a PNG; `crop` (x, y, width, height) keeps only that part."""
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        argv = ["import", "-display", self.env["DISPLAY"], "-window", "root"]
        if crop:
            x, y, w, h = crop
            argv += ["-crop", "%dx%d+%d+%d" % (w, h, max(x, 0), max(y, 0)), "+repage"]
        subprocess.run(argv + [path], env=self.env, check=True, capture_output=True)
        return path

    def _pointer_to(self, x, y):
        """Moves the pointer and waits until it is there. xdotool's --sync waits for a motion that
        never comes when the pointer already is there, so that case is skipped."""
        where = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env, check=True,
                               capture_output=True, text=True, timeout=XDOTOOL_LIMIT).stdout
        position = dict(line.split("=", 1) for line in where.split() if "=" in line)
        if (position.get("X"), position.get("Y")) == (str(int(x)), str(int(y))):
            return
        subprocess.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y))], env=self.env, check=True,
                       capture_output=True, timeout=XDOTOOL_LIMIT)

    def click(self, x, y):
        """A real pointer click at screen coordinates (for controls that offer no action)."""
        self._pointer_to(x, y)
        subprocess.run(["xdotool", "click", "1"], env=self.env, check=True, capture_output=True,
                       timeout=XDOTOOL_LIMIT)

    def scroll(self, x, y, steps):
        """Turns the wheel over screen coordinates: up for negative steps, down for positive ones."""
        button = "5" if steps > 0 else "4"
        self._pointer_to(x, y)
        subprocess.run(["xdotool", "click", "--repeat", str(abs(steps)), "--delay", "30", button], env=self.env,
                       check=True, capture_output=True, timeout=XDOTOOL_LIMIT)

    def park_pointer(self):
        """Moves the pointer off every window, so no control shows a hover."""
        width, height = self.size
        self._pointer_to(width - 1, height - 1)

    def clipboard(self):
        """The display's clipboard as another program reads it; None while nobody holds it."""
        read = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                              timeout=10)
        return read.stdout.decode("utf-8", "replace") if read.returncode == 0 else None

    def add_app(self, **kwargs):
        """An app of this desktop, not started yet (closed with the desktop)."""
        app = App(self, **kwargs)
        self.apps.append(app)
        return app

    def start_app(self, **kwargs):
        app = self.add_app(**kwargs)
        app.start()
        return app

    def start_home(self, executable, preferences=None, **kwargs):
        """Starts an app whose onboarding is done, and waits until its window shows and its
        server runs."""
        app = self.start_app(executable=executable, preferences=dict(HOME_PREFERENCES, **(preferences or {})),
                             **kwargs)
        return app.wait_started()


WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""


class TrayPanel(threading.Thread):
    """A desktop panel's tray host (a StatusNotifierWatcher) on the private session bus: items
    register with it, and it reads and clicks their menus. Qt's tray exports its menu over D-Bus
    (com.canonical.dbusmenu) and never shows it as a window of its own, so a menu is read here,
    not over AT-SPI. Runs its own main loop, since the app asks it questions and waits."""

    def __init__(self, address):
        super().__init__(daemon=True)
        self.address = address
        self.items = []
        self.ready = threading.Event()

    def run(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        context = GLib.MainContext.new()
        context.push_thread_default()
        self.loop = GLib.MainLoop.new(context, False)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self.bus.register_object("/StatusNotifierWatcher", info, self._call, self._get, None)
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                           GLib.Variant("(su)", ("org.kde.StatusNotifierWatcher", 4)), None, 0, 5000, None)
        self.ready.set()
        self.loop.run()

    def _call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            self.items.append((sender, parameters.unpack()[0]))
        invocation.return_value(None)

    def _get(self, connection, sender, path, interface, name):
        GLib = self.GLib
        return {"IsStatusNotifierHostRegistered": GLib.Variant("b", True), "ProtocolVersion": GLib.Variant("i", 0),
                "RegisteredStatusNotifierItems": GLib.Variant("as", [s for _, s in self.items])}[name]

    def __enter__(self):
        self.start()
        if not self.ready.wait(START_LIMIT):
            raise RobotError("the tray panel did not start")
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if getattr(self, "loop", None):
            self.loop.quit()

    def _item_call(self, path, interface, method, signature, values):
        sender, service = self.items[-1]
        name = sender if service.startswith("/") else service
        reply = self.bus.call_sync(name, path, interface, method, self.GLib.Variant(signature, values) if signature else None,
                                   None, 0, 5000, None)
        return reply.unpack() if reply is not None else None

    def menu(self):
        """The item's menu entries: (id, label) in order."""
        path = self._item_call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", "(ss)",
                               ("org.kde.StatusNotifierItem", "Menu"))[0]
        _, (_, _, children) = self._item_call(path, "com.canonical.dbusmenu", "GetLayout", "(iias)", (0, -1, []))
        self.menu_path = path
        return [(child[0], child[1].get("label", "")) for child in children]

    def labels(self):
        """The labels of the newest item's menu; None while it cannot be read (an item that
        replaces itself is gone for a moment)."""
        if not self.items:
            return None
        try:
            return [label for _, label in self.menu()]
        except Exception:
            return None

    def wait_for_labels(self, labels, timeout=WAIT_LIMIT):
        """Waits until the tray's menu reads `labels`, in order."""
        labels = list(labels)
        wait_until(lambda: self.labels() == labels,
                   lambda: "the tray menu to read %s; it reads %s" % (labels, self.labels()), timeout)

    def choose(self, label):
        entry = [i for i, text in self.menu() if text == label]
        if not entry:
            raise RobotError("no tray entry %r in %s" % (label, self.menu()))
        self._item_call(self.menu_path, "com.canonical.dbusmenu", "Event", "(isvu)",
                        (entry[0], "clicked", self.GLib.Variant("s", ""), 0))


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
# Lines of a QML warning in the app's log: console warnings ("qml", "js"), the engine's own
# categories, and the engine's errors, which come as "default" with the QML file's place first.
QML_WARNING = re.compile(r"\[WARNING\] \[(?:qml|js|qt\.qml[^\]]*|qt\.quick[^\]]*)\] "
                         r"|\[WARNING\] \[[^\]]*\] (?:\S*\.qml:\d|<Unknown File>|QML \w+: )")


class App:
    """One `couchwave` process with a home, configuration folders and port of its own."""

    def __init__(self, desktop, language=None, theme=None, preferences=None, arguments=("--verbose",),
                 executable=None):
        self.desktop = desktop
        self.port = free_port()
        self.folder = tempfile.mkdtemp(prefix="app-", dir=desktop.folder)
        self.env = dict(desktop.env)
        self.env.update(Desktop.private_folders(self.folder))
        self.env["QT_QPA_PLATFORM"] = "xcb"
        # Qt's bridge starts only when an assistive technology asks for it; the robot is one.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        stored = {"port": self.port}
        if language:
            stored["locale"] = language
        if theme:
            stored["theme_mode"] = theme
        stored.update(preferences or {})
        # The device name it starts with, as its peers list it.
        self.alias = stored.get("alias")
        os.makedirs(os.path.dirname(self.preferences_path()), exist_ok=True)
        self.write_store(stored)
        self.executable = executable or os.environ.get("COUCHWAVE_EXECUTABLE", "couchwave")
        self.arguments = list(arguments)
        self.log_path = os.path.join(self.folder, "couchwave.log")
        self.process = None
        self._root = None

    def start(self):
        if not in_own_network_namespace():
            raise RobotError("couchwave talks to the network: run the robot under scripts/netns-run")
        self._log = open(self.log_path, "wb")
        self._root = None  # a new process: its application object is found afresh
        self.process = _start([self.executable] + self.arguments, self.env, log=self._log)

    def stop(self):
        _stop(self.process, grace=10.0)
        if self.process is not None:
            self._log.close()

    def restart(self):
        """Stops the process and starts it again, with the store it left."""
        self.stop()
        self.start()
        return self

    def wait_started(self):
        """Waits until the window shows and the server runs; returns the app."""
        self.window()
        return self.wait_server()

    def wait_server(self):
        """Waits until the server runs on the app's port; returns the app. A port taken meanwhile,
        or a slow start, shows in the app's last lines; an app that ended fails at once."""
        def started():
            if self.process.poll() is not None:
                raise RobotError("couchwave ended with %s:\n%s" % (self.process.returncode, self.output()))
            return self.server_started()
        wait_until(started, lambda: "the server of %s on port %d to start; the app's output ends:\n%s"
                   % (self.alias or "couchwave", self.port, "\n".join(self.output().splitlines()[-15:])),
                   START_LIMIT)
        return self

    # The store (written only while the process does not run)

    def preferences_path(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "couchwave", "preferences.json")

    def stored(self):
        """The store's preferences as the app last wrote them."""
        with open(self.preferences_path(), encoding="utf-8") as f:
            return json.load(f)

    def write_store(self, preferences):
        with open(self.preferences_path(), "w", encoding="utf-8") as f:
            json.dump(preferences, f)

    def stored_devices(self):
        """The paired devices' records in the store, in their order."""
        return [json.loads(entry) if isinstance(entry, str) else entry for entry in self.stored().get("devices", [])]

    def output(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def qml_warnings(self):
        return [line for line in self.output().splitlines() if QML_WARNING.search(line)]

    def server_started(self):
        return ("[Server] Server started. (Port: %d" % self.port) in self.output()

    # The accessibility tree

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

    # Acting as a user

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
            wait_until(lambda: _has_state(field, pyatspi.STATE_FOCUSED), "%s to take the focus" % describe(field))
            window = self.x_window()
            subprocess.run(["xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "ctrl+a",
                            "BackSpace", "type", "--delay", "20", text], env=self.env, check=True, capture_output=True,
                           timeout=XDOTOOL_LIMIT)
        wait_until(lambda: _text_of(field) == text, "the field to read %r" % text)

    def wait_until_still(self, control, timeout=WAIT_LIMIT):
        """Waits until `control` stops moving (a transition has ended), as three reads in a row agree."""
        reads = []

        def still():
            reads.append(extents(control))
            return len(reads) >= 3 and reads[-1] == reads[-2] == reads[-3]
        wait_until(still, lambda: "%s to stop moving" % describe(control), timeout)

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

    def press_key(self, key):
        """A key pressed in the window (an xdotool key name such as "Escape"), the window brought
        to the front first."""
        subprocess.run(["xdotool", "windowactivate", "--sync", self.x_window(), "key", key], env=self.env, check=True,
                       capture_output=True, timeout=XDOTOOL_LIMIT)

    def bring_to_front(self):
        subprocess.run(["xdotool", "windowactivate", "--sync", self.x_window()], env=self.env, capture_output=True,
                       timeout=XDOTOOL_LIMIT)

    def picture(self, path, still=None):
        """A screenshot of the window brought to the front, once `still` (the window by default)
        has stopped moving, with the pointer parked off it."""
        self.bring_to_front()
        self.desktop.park_pointer()
        self.wait_until_still(still or self.window())
        return self.screenshot(path)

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

    def screenshot(self, path):
        """The window's part of the screen."""
        return self.desktop.screenshot(path, crop=extents(self.window()))


# Steps that flows share

def first_start(desktop, executable, *aliases, **kwargs):
    """Apps past the onboarding, one per alias, each started once so that it makes and stores
    its identity, and stopped again (so their stores can be seeded)."""
    apps = [desktop.start_app(executable=executable, preferences=dict(HOME_PREFERENCES, alias=alias), **kwargs)
            for alias in aliases]
    for app in apps:
        app.wait_server()
    for app in apps:
        app.stop()
        wait_until(lambda: app.stored().get("fingerprint"), "the identity of %s" % app.alias)
    return apps


def start_empty(desktop, executable, *aliases, **kwargs):
    """Apps as a first-time user has them once past the onboarding: no paired device and no
    history, one per alias, each running (window shown, server up)."""
    apps = [desktop.add_app(executable=executable, preferences=dict(HOME_PREFERENCES, alias=alias), **kwargs)
            for alias in aliases]
    start_all(*apps)
    return apps


def peer_pair_id(app, peer):
    """The id `app` knows `peer` by, as `peer`'s requests carry it: read from `peer`'s stored
    record of `app`, however the pairing was made."""
    fingerprint = app.stored()["fingerprint"]
    return next(r["pairId"] for r in peer.stored_devices() if r["fingerprint"] == fingerprint)


def paired_record(peer, own_id, peer_id, ip="127.0.0.1", **grants):
    """The text of a stored paired record of `peer` (a stopped App with its identity): `own_id`
    is this side's id for it, `peer_id` the peer's id for this side; `grants` (allowOpenUrl=False
    ...) differ from the defaults, which allow everything."""
    stored = peer.stored()
    record = {"id": own_id, "fingerprint": stored["fingerprint"], "ip": ip, "port": peer.port,
              "alias": stored["alias"], "deviceType": "linux", "deviceModel": "Linux", "pairId": peer_id}
    record.update(grants)
    return json.dumps(record)


def seed_paired(app, records):
    """Replaces the paired devices in a stopped app's store with `records` (paired_record texts)."""
    preferences = app.stored()
    preferences["devices"] = list(records)
    app.write_store(preferences)


def seed_pairing(a, b, b_grants=None, ids=("a-of-b", "b-of-a")):
    """Pairs two stopped apps as a pairing leaves their stores: each keeps a record of the
    other. `b_grants` are what B allows A, when not everything."""
    a_id, b_id = ids
    seed_paired(a, [paired_record(b, a_id, b_id)])
    seed_paired(b, [paired_record(a, b_id, a_id, **(b_grants or {}))])


def send_volume_up(app, sender):
    """Volume up sent to `app` as `sender`, paired with it by seed_pairing, sends it: its
    certificate presented. The status of the answer."""
    return https_status(app.port, "/velkor/remote/media/volume-up", {"pairId": "a-of-b", "action": "volumeUp", "ts": 0},
                        identity=sender)


def start_all(*apps):
    """Starts the apps (all at once, so their first scans find each other) and waits until
    each window shows and each server runs."""
    for app in apps:
        app.start()
    for app in apps:
        app.wait_started()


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


def flow_problems(apps, flow):
    """Runs `flow` (a script's steps) and lists what went wrong: a RobotError that stopped it
    (the apps' logs then go to stderr), and every QML warning of the apps."""
    problems = []
    try:
        flow()
    except RobotError as error:
        problems.append("the flow stopped: %s" % error)
        for app in apps:
            print(app.output(), file=sys.stderr)
    for app in apps:
        problems += ["QML warning: " + line for line in app.qml_warnings()]
    return problems


def report(name, problems):
    """Prints the problems and a closing line; the script's exit code."""
    for line in problems:
        print("FAIL", line)
    print("%s: %d problems" % (name, len(problems)))
    return 1 if problems else 0


def https_status(port, path, body=None, identity=None):
    """The status of a request to the server on `port` (a POST of `body` as JSON when given),
    made with `identity` (an App whose stored certificate and key are presented) when given.
    Raises when nothing answers."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    if identity is not None:
        stored = identity.stored()
        folder = tempfile.mkdtemp(dir=identity.folder)
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        with open(cert, "w") as f:
            f.write(_pem("CERTIFICATE", stored["cert"]))
        with open(key, "w") as f:
            f.write(_pem("RSA PRIVATE KEY", stored["key"]))
        context.load_cert_chain(cert, key)
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request("https://127.0.0.1:%d%s" % (port, path), data=data,
                                     method="POST" if data else "GET", headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, context=context, timeout=15) as reply:
            return reply.status
    except urllib.error.HTTPError as error:
        return error.code


def _pem(kind, body):
    lines = [body[i:i + 64] for i in range(0, len(body), 64)]
    return "-----BEGIN %s-----\n%s\n-----END %s-----\n" % (kind, "\n".join(lines), kind)


class TestPlayer:
    """The project's MPRIS test player on the desktop's session bus, as
    org.mpris.MediaPlayer2.`name`."""

    def __init__(self, desktop, executable, name, identity=None):
        self.env = desktop.env
        self.service = "org.mpris.MediaPlayer2." + name
        self.process = _start([executable, name] + ([identity] if identity else []), desktop.env,
                              log=subprocess.DEVNULL)
        wait_until(lambda: self.status() is not None, "the test player on the bus", START_LIMIT)

    def _call(self, *args):
        done = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=" + self.service,
                               "/org/mpris/MediaPlayer2"] + list(args), env=self.env, capture_output=True, text=True)
        return done.stdout if done.returncode == 0 else None

    def status(self):
        reply = self._call("org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player",
                           "string:PlaybackStatus")
        found = re.search(r'string "(\w+)"', reply or "")
        return found.group(1) if found else None

    def set_track(self, title, artist):
        self._call("com.couchwave.TestPlayer.SetTrack", "string:" + title, "string:" + artist)

    def set_status(self, status):
        self._call("com.couchwave.TestPlayer.SetPlaybackStatus", "string:" + status)
        wait_until(lambda: self.status() == status, "the player to be %s" % status)

    def close(self):
        _stop(self.process)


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


def describe(node):
    try:
        x, y, w, h = extents(node)
        where = " at %d,%d %dx%d" % (x, y, w, h)
    except Exception:
        where = ""
    return "%s %r%s" % (_role(node), node.name, where)


class Orca:
    """The Orca screen reader on the robot's desktop, speaking through a private speech-dispatcher
    whose one output module writes every spoken text to a file instead of a sound card."""

    def __init__(self, desktop):
        self.folder = tempfile.mkdtemp(prefix="orca-", dir=desktop.folder)
        self.env = dict(desktop.env)
        self.env.update(Desktop.private_folders(self.folder))
        self.speech_path = os.path.join(self.folder, "speech.txt")
        open(self.speech_path, "w").close()
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w", encoding="utf-8") as f:
            f.write('AddModule "text-file" "sd_generic" "text-file.conf"\nDefaultModule "text-file"\n'
                    'DefaultLanguage "en"\nLogLevel 3\nTimeout 0\n')
        with open(os.path.join(config, "modules", "text-file.conf"), "w", encoding="utf-8") as f:
            # The module puts the text between the single quotes, escaped for the shell.
            f.write('GenericExecuteSynth "printf \'%%s\\\\n\' \\\'$DATA\\\' >> %s"\n'
                    'GenericCmdDependency "printf"\nAddVoice "en" "MALE1" "en"\n'
                    'GenericLanguage "en" "en" "utf-8"\n' % self.speech_path)
        self.log_path = os.path.join(self.folder, "orca.log")
        self._log = open(self.log_path, "wb")
        # speech-dispatcher opens a sound output even for a module that plays nothing: a sound
        # server of its own with a null sink gives it one.
        self.sound = _start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                             "--load=module-native-protocol-unix", "--load=module-null-sink"], self.env, log=self._log)
        wait_until(lambda: os.path.exists(os.path.join(self.env["XDG_RUNTIME_DIR"], "pulse", "native")),
                   lambda: "the sound server for speech; it said: %s" % self.output()[-1500:])
        self.process = _start(["orca", "--replace", "--debug-file=" + os.path.join(self.folder, "orca-debug.txt")], self.env, log=self._log)

    def spoken(self):
        with open(self.speech_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for_speech(self, words, timeout=WAIT_LIMIT):
        """Waits until the spoken text holds each of `words`; returns the whole text."""
        wait_until(lambda: all(w.lower() in self.spoken().lower() for w in words),
                   lambda: "Orca to say %s; it said:\n%s\n(its log ends: %s)"
                   % (words, self.spoken()[-2000:], self.output()[-1500:]), timeout)
        return self.spoken()

    def output(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def close(self):
        _stop(self.process)
        _stop(self.sound)
        self._log.close()
