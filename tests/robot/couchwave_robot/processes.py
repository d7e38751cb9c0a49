"""The processes of a robot's desktop: each in a process group of its own, folders of its own,
and ports that no other app of the flow gets."""

import os
import random
import select
import signal
import socket
import subprocess
import time

from .waits import RobotError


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


def start_process(argv, env, log, **kwargs):
    # A process group of its own, so that stopping it also ends what it started.
    return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True, **kwargs)


def stop_process(process, grace=5.0):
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


# The environment entry that marks every process a desktop starts, and whatever those start in
# turn: a daemon that leaves its process group (speech-dispatcher, which Orca spawns) or one the
# session bus activates keeps its environment, so it can still be found and ended.
OWNER_KEY = "COUCHWAVE_ROBOT_OWNER"


def processes_with_environment(entries):
    """The ids of this user's processes (not this one) whose environment holds all of `entries`."""
    wanted = {("%s=%s" % item).encode() for item in entries.items()}
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                environment = set(f.read().split(b"\0"))
        except OSError:
            continue
        if wanted <= environment:
            found.append(int(name))
    return found


def end_processes_with_environment(entries, grace=5.0):
    """Ends every process whose environment holds all of `entries`: TERM, then KILL for those
    still there after `grace` seconds. Returns the ids it found."""
    found = processes_with_environment(entries)
    for pid in found:
        _signal(pid, signal.SIGTERM)
    deadline = time.monotonic() + grace
    left = found
    while left and time.monotonic() < deadline:
        time.sleep(0.05)
        left = [pid for pid in left if _running(pid)]
    for pid in left:
        _signal(pid, signal.SIGKILL)
    return found


def _signal(pid, number):
    try:
        os.kill(pid, number)
    except ProcessLookupError:
        pass


def _running(pid):
    """Whether `pid` still runs; a child of ours that ended is reaped here."""
    try:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            return False
    except ChildProcessError:
        pass
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def read_first_line(process, pipe, timeout, what):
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


def private_folders(home):
    """HOME and the XDG folders under `home`, made; as an environment's entries."""
    folders = {"HOME": home}
    for key, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
        folders[key] = os.path.join(home, sub)
        os.makedirs(folders[key], mode=0o700, exist_ok=True)
    return folders
