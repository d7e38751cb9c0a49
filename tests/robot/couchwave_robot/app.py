"""One `couchwave` process of a robot's desktop: its start and stop, its folders and store, its
log; found, driven and photographed through the mixins it is made of."""

import json
import os
import re
import tempfile

from .accessible import AccessibleTree
from .processes import free_port, in_own_network_namespace, private_folders, start_process, stop_process
from .screenshots import WindowPictures
from .user_input import UserInput
from .waits import START_LIMIT, RobotError, wait_until

# A store whose onboarding is done: the app starts at the home page.
HOME_PREFERENCES = {"version": 2, "welcome_completed": True}
# Lines of a QML warning in the app's log: console warnings ("qml", "js"), the engine's own
# categories, and the engine's errors, which come as "default" with the QML file's place first.
QML_WARNING = re.compile(r"\[WARNING\] \[(?:qml|js|qt\.qml[^\]]*|qt\.quick[^\]]*)\] "
                         r"|\[WARNING\] \[[^\]]*\] (?:\S*\.qml:\d|<Unknown File>|QML \w+: )")


class App(AccessibleTree, UserInput, WindowPictures):
    """One `couchwave` process with a home, configuration folders and port of its own."""

    def __init__(self, desktop, language=None, theme=None, preferences=None, arguments=("--verbose",),
                 executable=None):
        self.desktop = desktop
        self.port = free_port()
        self.folder = tempfile.mkdtemp(prefix="app-", dir=desktop.folder)
        self.env = dict(desktop.env)
        self.env.update(private_folders(self.folder))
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
        self.process = start_process([self.executable] + self.arguments, self.env, log=self._log)

    def stop(self):
        stop_process(self.process, grace=10.0)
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

