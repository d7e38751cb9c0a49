#!/usr/bin/env python3
"""Start-up and memory of Couchwave beside a bare Qt Quick Material window, in one run.

Both run on one display of their own (Xvfb) with a private session bus and the same
environment; the anchor is a small ApplicationWindow in the Material style run by Qt's `qml`
tool. Printed:
  - exec to the first window mapped (an X MapNotify seen on the root window), median of the
    runs, ours beside the anchor;
  - resident memory (VmRSS) and private memory (Private_Dirty of /proc/PID/smaps_rollup) once
    idle with the window shown, ours beside the anchor;
  - idle CPU with the window shown, ours beside the anchor, and ours closed to the tray;
  - ours started hidden ("-startup", a tray host on the bus), 20 s after the start; then shown
    from the tray (tray click to window mapped, beside our own cold start) and closed to the
    tray again; and ours started shown and closed to the tray, each beside the hidden start;
  - what each nearby device costs: resident memory with that many verified devices listed,
    beside the same process before they came (both settled, after the app's own trims). The
    devices are small TLS servers in this process, each on its own address of 127.0.0.0/8
    with a certificate of its own; each tells the app about itself with an announcing info
    request, and the app probes it back. The same process first lists a few (10) and then
    all of them, so beside the total per device it prints the slope between the two counts,
    what one more device costs, and the rest of the growth, paid once by the first devices
    (client TLS and QML code first run, glyphs, the drawing of the rows in sight). Last, what
    the list holds for as long as it lasts: the same process once the heartbeat has checked
    every device again (3 to 5 minutes for 50).

Only on loopback, inside a network namespace of its own:
    scripts/netns-run python3 bench/startup_bench.py --app build/bin/couchwave
With --only-devices it measures only what the devices cost.
"""

import argparse
import ctypes
import ctypes.util
import hashlib
import json
import os
import select
import shutil
import signal
import socket
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SCREEN = "1280x1024x24"
MAP_LIMIT = 60.0
# The heartbeat checks a device that announced itself again 3 min after its last check, up to
# 8 a pass every 15 s: 50 are all checked again within 5 min.
HEARTBEAT_LIMIT = 300.0
APP_PORT = 41286
# Idle CPU is read over this long, once the window has settled.
IDLE_SECONDS = 30.0

BARE_WINDOW = """import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    visible: true
    width: 900
    height: 640
    title: "Bare window"
    Material.theme: Material.Light
    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: "Bare window"
        }
    }
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Label { text: "A window with a few controls" }
        TextField { placeholderText: "Text" }
        RowLayout {
            Button { text: "Cancel"; flat: true }
            Button { text: "OK"; highlighted: true }
        }
        Switch { text: "Option" }
    }
}
"""


def in_own_network_namespace():
    try:
        return os.stat("/proc/self/ns/net").st_ino != os.stat("/proc/1/ns/net").st_ino
    except OSError:
        return [name for _, name in socket.if_nameindex()] == ["lo"]


def read_line(fd, limit):
    deadline = time.monotonic() + limit
    data = b""
    while b"\n" not in data:
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            raise RuntimeError("no answer within %.0f s" % limit)
        chunk = os.read(fd, 256)
        if not chunk:
            raise RuntimeError("ended before answering")
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


class XEvent(ctypes.Structure):
    # The head of XMapEvent, padded to the size of the XEvent union.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]


class MapWatcher:
    """Sees every top-level window that is mapped or unmapped on the display."""

    MAP_NOTIFY = 19
    UNMAP_NOTIFY = 18
    CLIENT_MESSAGE = 33
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(XClientMessage)]
        self.window = 0
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.x.XSelectInput(self.display, self.x.XDefaultRootWindow(self.display), self.SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.fd = self.x.XConnectionNumber(self.display)

    def drain(self):
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))

    def wait_map(self, limit, process):
        """The monotonic time of the next mapped top-level window."""
        deadline = time.monotonic() + limit
        event = XEvent()
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, ctypes.byref(event))
                if event.type == self.MAP_NOTIFY and not event.override_redirect:
                    self.window = event.window
                    return time.monotonic()
            if process.poll() is not None:
                raise RuntimeError("%s ended with code %d before mapping a window" % (process.args[0], process.returncode))
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no window mapped within %.0f s" % limit)
            select.select([self.fd], [], [], min(left, 0.2))


    def close_last(self):
        """Asks the last mapped window to close, as a window manager's close button does."""
        message = XClientMessage()
        message.type = self.CLIENT_MESSAGE
        message.window = self.window
        message.message_type = self.x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = self.x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self.x.XSendEvent(self.display, self.window, 0, 0, ctypes.byref(message))
        self.x.XFlush(self.display)

    def wait_unmap(self, limit):
        deadline = time.monotonic() + limit
        event = XEvent()
        while time.monotonic() < deadline:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, ctypes.byref(event))
                if event.type == self.UNMAP_NOTIFY and event.window == self.window:
                    return True
            select.select([self.fd], [], [], 0.2)
        return False


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def private_kib(pid):
    """The process's own anonymous pages: Private_Dirty summed over its mappings."""
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    """User and system CPU time of the process so far, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_cpu_percent(pid, seconds=IDLE_SECONDS):
    """The share of one core the process took over `seconds` from now."""
    before = cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) / seconds * 100.0


def memory_after(pid, seconds):
    """(VmRSS, Private_Dirty) in KiB, `seconds` after now."""
    time.sleep(seconds)
    return resident_kib(pid), private_kib(pid)


def settled_rss(pid, least=3.0, limit=20.0):
    """VmRSS once it has held within 64 KiB for a second, after at least `least` seconds."""
    start = time.monotonic()
    samples = []
    while True:
        time.sleep(0.25)
        samples.append(resident_kib(pid))
        if time.monotonic() - start >= least and len(samples) >= 5 and max(samples[-5:]) - min(samples[-5:]) <= 64:
            return samples[-1]
        if time.monotonic() - start >= limit:
            return samples[-1]


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Display:
    def __init__(self, folder):
        self.processes = []
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "SESSION_MANAGER",
                                 "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_LOGGING_RULES",
                                 "QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_SCALE_FACTOR", "LANGUAGE", "LC_ALL")}
        self.env["LANG"] = "C.UTF-8"
        self.env["QT_QPA_PLATFORM"] = "xcb"
        self.log = open(os.path.join(folder, "display.log"), "wb")
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, pass_fds=(write_end,)))
        os.close(write_end)
        self.env["DISPLAY"] = ":" + read_line(read_end, 60)
        os.close(read_end)
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end,
             "--address=unix:path=" + os.path.join(folder, "session_bus")],
            env=self.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, pass_fds=(write_end,)))
        os.close(write_end)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(read_end, 60)
        os.close(read_end)
        self.watcher = MapWatcher(self.env["DISPLAY"])

    def close(self):
        for process in reversed(self.processes):
            stop(process)
        self.log.close()


def private_env(base, home):
    env = dict(base)
    env["HOME"] = home
    for key, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                     ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
        env[key] = os.path.join(home, sub)
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    return env


def launch(display, argv, env, log):
    display.watcher.drain()
    start = time.monotonic()
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    mapped = display.watcher.wait_map(MAP_LIMIT, process)
    return process, (mapped - start) * 1000.0


# --- Nearby devices: small TLS servers that answer the info route ---

class FakeDevice:
    def __init__(self, index, folder, key_path, address):
        self.address = address
        cert_path = os.path.join(folder, "device-%d.crt" % index)
        subprocess.run(["openssl", "req", "-new", "-x509", "-key", key_path, "-subj", "/CN=Bench device %d" % index,
                        "-set_serial", str(1000 + index), "-days", "2", "-out", cert_path],
                       check=True, capture_output=True)
        with open(cert_path) as f:
            self.fingerprint = hashlib.sha1(ssl.PEM_cert_to_DER_cert(f.read())).hexdigest()
        self.probes = 0
        device = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                if not self.path.startswith("/velkor/remote/info"):
                    return self.answer(404, {"message": "Route not found"})
                device.probes += 1
                self.answer(200, {"alias": "Bench device %d" % index, "deviceModel": "Linux", "deviceType": "linux",
                                  "fingerprint": device.fingerprint, "port": device.port, "version": "Q10"})

            def do_POST(self):
                self.answer(404, {"message": "Route not found"})

            def answer(self, status, body):
                data = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer((address, 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert_path, key_path)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def announce(self, app_port):
        """Tells the app about this device, as another instance does on its start."""
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        request = ("GET /velkor/remote/info?deviceId=%s&announce=true&port=%d HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                   "Connection: close\r\n\r\n" % (self.fingerprint, self.port)).encode()
        try:
            with socket.create_connection(("127.0.0.1", app_port), timeout=5, source_address=(self.address, 0)) as raw:
                with context.wrap_socket(raw) as tls:
                    tls.sendall(request)
                    return tls.recv(64).startswith(b"HTTP/1.1 200")
        except OSError:
            return False

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def announce_all(devices, deadline):
    """Has every device announce itself until the app has probed it back, or the deadline."""
    waiting = [d for d in devices if d.probes == 0]
    while waiting and time.monotonic() < deadline:
        waiting = [d for d in waiting if d.probes == 0 and not d.announce(APP_PORT)]
        if waiting:
            time.sleep(0.5)
    while any(d.probes == 0 for d in devices) and time.monotonic() < deadline:
        time.sleep(0.2)
    return sum(1 for d in devices if d.probes > 0)


def per_device_cost(display, app, env, folder, counts, log):
    """Resident memory before any device, then with the first counts[0] listed, then with
    counts[1] (and so on), all in one process: [(before, 0)] + [(after, probed)] per count;
    and last, with all of them listed, once the heartbeat has checked each one again (a pass
    every 15 s, a few devices a pass), which is what the list then holds for as long as it
    lasts: (resident, devices checked again)."""
    key_path = os.path.join(folder, "devices.key")
    subprocess.run(["openssl", "genrsa", "-out", key_path, "2048"], check=True, capture_output=True)
    devices = [FakeDevice(i, folder, key_path, "127.0.1.%d" % (10 + i)) for i in range(max(counts))]
    process, _ = launch(display, [app], env, log)
    try:
        figures = [(settled_rss(process.pid), 0)]
        for count in counts:
            probed = announce_all(devices[:count], time.monotonic() + 60)
            figures.append((settled_rss(process.pid, least=5.0, limit=30.0), probed))
        listed = [d for d in devices if d.probes > 0]
        deadline = time.monotonic() + HEARTBEAT_LIMIT
        while any(d.probes < 2 for d in listed) and time.monotonic() < deadline:
            time.sleep(0.5)
        figures.append((settled_rss(process.pid, least=5.0, limit=30.0), sum(1 for d in listed if d.probes >= 2)))
        return figures
    finally:
        stop(process)
        for device in devices:
            device.close()


def prepare_store(display, app, env, log):
    """A first start makes the identity and the store; later starts find them, with the
    onboarding done, as a user's every start after the first does."""
    first, _ = launch(display, [app], env, log)
    time.sleep(1.0)
    stop(first)
    preferences = os.path.join(env["XDG_CONFIG_HOME"], "couchwave", "preferences.json")
    with open(preferences) as f:
        stored = json.load(f)
    stored["welcome_completed"] = True
    with open(preferences, "w") as f:
        json.dump(stored, f)


def print_device_cost(figures, asked):
    (before, _), (at_few, few), (after, many) = figures[0], figures[1], figures[-2]
    steady, checked = figures[-1]
    per = (after - before) / max(1, many)
    print("nearby devices: %d of %d listed; resident %.1f MB before any, %.1f MB after: %.0f KB a device "
          "(target < 100)" % (many, asked, before / 1024, after / 1024, per))
    if many > few > 0:
        # Code, fonts and buffers that the first devices bring in once do not grow with more;
        # the slope between two counts in one process is what one more device costs.
        marginal = (after - at_few) / (many - few)
        once = (at_few - before) - few * marginal
        print("  with %d listed %.1f MB; from %d to %d devices: %.0f KB a device more (marginal), "
              "and %.0f KB once for the first" % (few, at_few / 1024, few, many, marginal, once))
    print("  once the heartbeat has checked %d of them again: %.1f MB, %.0f KB a device"
          % (checked, steady / 1024, (steady - before) / max(1, many)))


HIDDEN_SETTLE = 20.0


def activate_tray_item(panel):
    """A left click on the newest tray item, as a panel sends it."""
    panel._item_call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", "(ii)", (0, 0))


def measure_start_and_tray(display, args, apps, ours_env, log, source):
    """Exec to window mapped and memory idle, each app beside the bare window (the first of
    `apps`) in the same rounds; then ours started hidden, shown from the tray and closed to
    it, and ours started shown and closed to the tray."""
    times = {name: [] for name, _, _ in apps}
    sizes = {name: [] for name, _, _ in apps}
    privates = {name: [] for name, _, _ in apps}
    for _ in range(args.runs):
        for name, argv, env in apps:
            process, ms = launch(display, argv, env, log)
            times[name].append(ms)
            sizes[name].append(settled_rss(process.pid))
            privates[name].append(private_kib(process.pid))
            stop(process)

    load = os.getloadavg()
    print("Start-up under Xvfb, %d runs, medians (load average %.1f %.1f %.1f on %d cores)"
          % (args.runs, load[0], load[1], load[2], os.cpu_count()))
    bare = apps[0][0]
    bare_ms = statistics.median(times[bare])
    bare_mb = statistics.median(sizes[bare]) / 1024
    bare_private = statistics.median(privates[bare]) / 1024
    for name, _, _ in apps[1:]:
        ms = statistics.median(times[name])
        ratios = [ours / anchor for ours, anchor in zip(times[name], times[bare])]
        print("exec to window mapped    %-9s %7.1f ms   bare window %7.1f ms   ratio %.2f, median of pairs %.2f "
              "(target <= 1.2)" % (name, ms, bare_ms, ms / bare_ms, statistics.median(ratios)))
    print("  runs: %s" % "   ".join("%s %s" % (name, " ".join("%.0f" % v for v in times[name])) for name, _, _ in apps))
    for name, _, _ in apps[1:]:
        mb = statistics.median(sizes[name]) / 1024
        private = statistics.median(privates[name]) / 1024
        print("resident, idle, shown    %-9s %7.1f MB   bare window %7.1f MB   above %.1f MB (target <= 15)"
              % (name, mb, bare_mb, mb - bare_mb))
        print("private, idle, shown     %-9s %7.1f MB   bare window %7.1f MB   above %.1f MB"
              % (name, private, bare_private, private - bare_private))
    ours_ms = statistics.median(times[apps[1][0]])

    idle = {}
    for name, argv, env in apps[:2]:
        process, _ = launch(display, argv, env, log)
        settled_rss(process.pid)
        idle[name] = idle_cpu_percent(process.pid)
        stop(process)
    print("idle CPU, window shown   ours %6.2f %%      bare window %6.2f %%   (over %.0f s; one tick is %.2f %%)"
          % (idle[apps[1][0]], idle[bare], IDLE_SECONDS, 100.0 / os.sysconf("SC_CLK_TCK") / IDLE_SECONDS))

    # In the tray: a tray host on the session bus, so that closing hides the window.
    sys.path.insert(0, os.path.join(source, "tests", "robot"))
    import couchwave_robot
    panel = couchwave_robot.TrayPanel(display.env["DBUS_SESSION_BUS_ADDRESS"])
    panel.start()
    if not panel.ready.wait(30):
        print("in the tray: no tray host")
        return
    try:
        display.watcher.drain()
        process = subprocess.Popen([args.app, "-startup"], env=ours_env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        try:
            hidden_rss, hidden_private = memory_after(process.pid, HIDDEN_SETTLE)
            print("started hidden, %2.0f s    ours %7.1f MB resident, %5.1f MB private (target <= 60, <= 10)"
                  % (HIDDEN_SETTLE, hidden_rss / 1024, hidden_private / 1024))
            deadline = time.monotonic() + 30
            while not panel.items and time.monotonic() < deadline:
                time.sleep(0.1)
            if panel.items:
                start = time.monotonic()
                activate_tray_item(panel)
                mapped = display.watcher.wait_map(MAP_LIMIT, process)
                print("shown from the tray      ours %7.1f ms   (cold start to mapped %.1f ms)"
                      % ((mapped - start) * 1000.0, ours_ms))
                settled_rss(process.pid)
                display.watcher.close_last()
                if display.watcher.wait_unmap(30):
                    tray_rss = settled_rss(process.pid)
                    tray_private = private_kib(process.pid)
                    print("hidden, shown, closed    ours %7.1f MB resident, %5.1f MB private   %+.1f MB private "
                          "beside started hidden (target <= 5)"
                          % (tray_rss / 1024, tray_private / 1024, (tray_private - hidden_private) / 1024))
            else:
                print("started hidden: no tray item came")
        finally:
            stop(process)

        panel.items.clear()
        process, _ = launch(display, [args.app], ours_env, log)
        try:
            shown = settled_rss(process.pid)
            deadline = time.monotonic() + 30
            while not panel.items and time.monotonic() < deadline:
                time.sleep(0.1)
            display.watcher.close_last()
            if display.watcher.wait_unmap(30):
                tray = settled_rss(process.pid)
                tray_private = private_kib(process.pid)
                print("resident, closed to the tray       ours %7.1f MB   (%.1f MB with the window shown)"
                      % (tray / 1024, shown / 1024))
                print("private, closed to the tray        ours %7.1f MB   %+.1f MB beside started hidden (target <= 5)"
                      % (tray_private / 1024, (tray_private - hidden_private) / 1024))
                print("idle CPU, closed to the tray       ours %6.2f %%" % idle_cpu_percent(process.pid))
            else:
                print("closed to the tray: the window did not go")
        finally:
            stop(process)
    finally:
        panel.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--app", default=os.path.join(source, "build", "bin", "couchwave"))
    parser.add_argument("--qml", default=shutil.which("qml6") or "/usr/lib/qt6/bin/qml")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--devices", type=int, default=50)
    parser.add_argument("--first-devices", type=int, default=10,
                        help="devices listed before the rest, for the marginal cost of one more (0: none)")
    parser.add_argument("--only-devices", action="store_true", help="measure only what nearby devices cost")
    parser.add_argument("--baseline", help="another build of couchwave (say, of the commit before a change), "
                        "started in the same rounds and printed beside ours")
    args = parser.parse_args()
    if not in_own_network_namespace():
        sys.exit("couchwave announces itself on the network: run this under scripts/netns-run")

    folder = tempfile.mkdtemp(prefix="couchwave-startup-bench-")
    display = Display(folder)
    log = open(os.path.join(folder, "apps.log"), "wb")
    try:
        bare_path = os.path.join(folder, "bare.qml")
        with open(bare_path, "w") as f:
            f.write(BARE_WINDOW)
        bare_env = private_env(display.env, os.path.join(folder, "bare"))
        bare_env["QT_QUICK_CONTROLS_STYLE"] = "Material"
        ours_env = private_env(display.env, os.path.join(folder, "ours"))
        prepare_store(display, args.app, ours_env, log)
        apps = [("bare window", [args.qml, bare_path], bare_env), ("ours", [args.app], ours_env)]
        if args.baseline:
            baseline_env = private_env(display.env, os.path.join(folder, "baseline"))
            prepare_store(display, args.baseline, baseline_env, log)
            apps.append(("baseline", [args.baseline], baseline_env))

        if not args.only_devices:
            measure_start_and_tray(display, args, apps, ours_env, log, source)
        else:
            # The starts above leave the graphics driver's shader cache warm, so that a later
            # start compiles no shaders; one settled start does the same here, and "before"
            # means what it means in a full run.
            process, _ = launch(display, [args.app], ours_env, log)
            settled_rss(process.pid)
            stop(process)

        if args.devices > 0:
            counts = [args.devices]
            if 0 < args.first_devices < args.devices:
                counts.insert(0, args.first_devices)
            print_device_cost(per_device_cost(display, args.app, ours_env, folder, counts, log), args.devices)
    finally:
        log.close()
        display.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
