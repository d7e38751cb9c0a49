"""The robot's private desktop: Xvfb, openbox, a session bus and the accessibility bus on it,
with the pointer and clipboard of its display; the apps of a flow run on it."""

import os
import shutil
import subprocess
import sys
import tempfile

from . import accessible
from .app import HOME_PREFERENCES, App
from .processes import (OWNER_KEY, end_processes_with_environment, private_folders, read_first_line,
                        start_process, stop_process)
from .screenshots import screen_picture
from .waits import XDOTOOL_LIMIT, RobotError, wait_until

SCREEN_SIZE = (1280, 1024)
# A daemon of the desktop that has not come up within a minute, even on a loaded machine, waits
# for something that never comes: the desktop starts afresh, up to three times.
DESKTOP_START_LIMIT = 60.0
DESKTOP_ATTEMPTS = 3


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
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "SESSION_MANAGER",
                            "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_LOGGING_RULES",
                            "QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_SCALE_FACTOR", "LANGUAGE", "LC_ALL")}
        env.update(private_folders(os.path.join(self.folder, "desktop")))
        # A fixed system locale, so only the app's own language setting varies.
        env["LANG"] = "C.UTF-8"
        # Whatever runs on this desktop carries its mark, so that closing it ends them all.
        env[OWNER_KEY] = self.folder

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
        accessible.connect()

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
        xvfb = start_process(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.size,
                       "-nolisten", "tcp", "-noreset", "+extension", "RANDR"], env, log, pass_fds=(write_end,))
        os.close(write_end)
        self._processes.append(xvfb)
        try:
            env["DISPLAY"] = ":" + read_first_line(xvfb, read_end, DESKTOP_START_LIMIT, "Xvfb")
        finally:
            os.close(read_end)

        read_end, write_end = os.pipe()
        bus = start_process(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end,
                      "--address=unix:path=" + os.path.join(self.folder, "session_bus-%d" % attempt)],
                     env, log, pass_fds=(write_end,))
        os.close(write_end)
        self._processes.append(bus)
        try:
            env["DBUS_SESSION_BUS_ADDRESS"] = read_first_line(bus, read_end, DESKTOP_START_LIMIT, "the session bus")
        finally:
            os.close(read_end)

        openbox = start_process(["openbox", "--sm-disable"], env, log)
        self._processes.append(openbox)
        self._wait_running("openbox to manage the display", lambda: self._window_manager_running(env),
                           {"Xvfb": xvfb, "the session bus": bus, "openbox": openbox})

        launcher = shutil.which("at-spi-bus-launcher") or "/usr/libexec/at-spi-bus-launcher"
        self._processes.append(start_process([launcher, "--launch-immediately"], env, log))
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
            stop_process(process)
        self._processes = []
        if getattr(self, "_log", None):
            self._log.close()
            self._log = None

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
        # What a daemon spawned outside its process group, or the bus activated, outlives them.
        end_processes_with_environment({OWNER_KEY: self.folder})
        shutil.rmtree(self.folder, ignore_errors=True)

    def screenshot(self, path, crop=None):
        """The Xvfb screen as a PNG; `crop` (x, y, width, height) keeps only that part."""
        return screen_picture(self.env, path, crop)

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
