"""What else runs on the robot's desktop beside the apps: a panel's tray host, the project's
MPRIS test player and the Orca screen reader."""

import os
import re
import subprocess
import tempfile
import threading

from .processes import OWNER_KEY, end_processes_with_environment, private_folders, start_process, stop_process
from .waits import START_LIMIT, WAIT_LIMIT, RobotError, wait_until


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

    def item_property(self, name):
        """A property of the newest item (org.kde.StatusNotifierItem), unpacked."""
        return self._item_call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", "(ss)",
                               ("org.kde.StatusNotifierItem", name))[0]

    def menu(self):
        """The item's menu entries: (id, label) in order."""
        path = self.item_property("Menu")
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



class TestPlayer:
    """The project's MPRIS test player on the desktop's session bus, as
    org.mpris.MediaPlayer2.`name`."""

    def __init__(self, desktop, executable, name, identity=None):
        self.env = desktop.env
        self.service = "org.mpris.MediaPlayer2." + name
        self.process = start_process([executable, name] + ([identity] if identity else []), desktop.env,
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
        stop_process(self.process)


class Orca:
    """The Orca screen reader on the robot's desktop, speaking through a private speech-dispatcher
    whose one output module writes every spoken text to a file instead of a sound card."""

    def __init__(self, desktop):
        self.folder = tempfile.mkdtemp(prefix="orca-", dir=desktop.folder)
        self.env = dict(desktop.env)
        self.env.update(private_folders(self.folder))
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
        self.sound = start_process(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                             "--load=module-native-protocol-unix", "--load=module-null-sink"], self.env, log=self._log)
        wait_until(lambda: os.path.exists(os.path.join(self.env["XDG_RUNTIME_DIR"], "pulse", "native")),
                   lambda: "the sound server for speech; it said: %s" % self.output()[-1500:])
        self.process = start_process(["orca", "--replace", "--debug-file=" + os.path.join(self.folder, "orca-debug.txt")], self.env, log=self._log)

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
        stop_process(self.process)
        stop_process(self.sound)
        # Orca spawns the speech-dispatcher, which leaves Orca's process group and outlives it;
        # it and its output module run in the runtime folder of Orca alone.
        end_processes_with_environment({OWNER_KEY: self.env[OWNER_KEY], "XDG_RUNTIME_DIR": self.env["XDG_RUNTIME_DIR"]})
        self._log.close()
