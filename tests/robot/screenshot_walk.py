#!/usr/bin/env python3
"""Takes the README's screenshots: two couchwave processes, "Desk" and "Living room", on one
private display; Desk goes through the onboarding and asks Living room to pair by its address,
Living room approves on its pairing page and then shows each main screen, with Desk as the
device it controls. (Only the asked device lists the other at once: it probes back the address
that asked; the asking one would find it by discovery, which a loopback-only namespace lacks.) A screen that is not built
yet (a tab that still shows its placeholder, a panel that does not open) is skipped with a line
that says so. Writes one PNG per screen into the folder given and lists them in the README's
screenshots section:

    screenshot_walk.py --app build/bin/couchwave --out docs/screenshots --readme README.md
"""

import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402

WINDOW_SIZE = (960, 640)  # the wide layout, small enough for a README
# A screen that has not shown by then is taken as not built yet.
SCREEN_LIMIT = 8.0
SAMPLE_FILES = ("Holiday 2025.mp4", "Concert.mkv", "Podcast episode 12.mp3")
# Every screen the README shows, in its order, with its caption.
SCREENS = (
    ("onboarding", "The introduction on first start, with the language at its top."),
    ("media", "The media tab: the devices this computer can control."),
    ("pairing-request", "The other computer asks its user to approve a pairing request."),
    ("remote-control", "The remote control of a paired device."),
    ("file-browser", "Choosing a media file to open on the other computer."),
    ("history", "The history of the commands sent and received."),
    ("devices", "The paired devices, their order and permissions."),
    ("settings", "The settings."),
    ("about", "The about page."),
)
README_START = "<!-- screenshots: made by scripts/screenshots -->"
README_END = "<!-- end of screenshots -->"
README_IMAGE_WIDTH = 420  # two side by side


class Walk:
    def __init__(self, desktop, out, tr):
        self.desktop = desktop
        self.out = out
        self.tr = tr
        self.taken = []
        self.skipped = []
        self.problems = []

    def shot(self, app, name):
        # Both windows share the screen: the one shown comes to the front first.
        app.picture(os.path.join(self.out, name + ".png"))
        self.taken.append(name)
        print("screenshot", name)

    def skip(self, name, why):
        self.skipped.append(name)
        print("skipped %s: %s" % (name, why))

    def start(self, preferences, tab_size=WINDOW_SIZE):
        app = self.desktop.start_app(executable=self.app_path, language="en", preferences=preferences)
        app.wait_started().resize(*tab_size)
        return app

    # The steps

    def onboarding(self, desk):
        desk.find("push button", self.tr["common"]["next"], timeout=robot.START_LIMIT)
        desk.wait_until_still(desk.find("push button", self.tr["common"]["next"]))
        self.shot(desk, "onboarding")
        robot.advance_onboarding(desk, self.tr)
        robot.finish_onboarding(desk, self.tr)

    @staticmethod
    def settled(app):
        """Waits until what the app shows stops changing (three reads in a row agree)."""
        reads = []

        def still():
            reads.append([(robot._role(a), a.name) for a in app.showing()])
            return len(reads) >= 3 and reads[-1] == reads[-2] == reads[-3]
        robot.wait_until(still, "the screen to settle")

    @staticmethod
    def shows_name(app, text):
        """A showing object whose name or text holds `text`."""
        for node in app.showing():
            if text in (node.name or "") or text in (robot._text_of(node) or ""):
                return node
        return None

    def is_placeholder(self, app, label):
        """A tab not built yet shows its label alone, as the one text outside the controls."""
        labels = [a.name for a in app.showing() if robot._role(a) == "label"
                  and not robot.is_control(a) and not robot._inside_control(a)]
        return labels == [label]

    def pair(self, desk, living_room):
        """Desk asks Living room to pair, by its address; Living room approves."""
        robot.request_pairing(desk, living_room, self.tr)
        living_room.wait_until_still(living_room.find("push button", self.tr["pairing"]["approve"]))
        self.shot(living_room, "pairing-request")
        robot.approve_pairing(desk, living_room, self.tr)

    def media_and_panel(self, app, target):
        app.open_tab(self.tr["home"]["media"])
        tile = robot.poll(lambda: [a for a in app.find_all("list item") if a.name == target], robot.WAIT_LIMIT)
        if not tile:
            self.problems.append("the media tab does not list %s after pairing; it lists %s"
                                 % (target, [a.name for a in app.find_all("list item")]))
        self.shot(app, "media")
        if not tile:
            self.skip("remote-control", "no paired device to open it for")
            self.skip("file-browser", "no paired device to open it for")
            return
        app.press(tile[0])
        previous = robot.poll(lambda: [b for b in app.find_all("push button")
                                       if b.name == self.tr["actions"]["previousTrack"]], SCREEN_LIMIT)
        if not previous:
            self.skip("remote-control", "a paired device's panel does not open yet")
            self.skip("file-browser", "it opens from the remote control, which does not open yet")
            return
        self.settled(app)
        self.shot(app, "remote-control")
        open_file = [b for b in app.find_all("push button") if b.name == self.tr["files"]["openFile"]]
        if not open_file:
            self.skip("file-browser", "the remote control has no %r button" % self.tr["files"]["openFile"])
        else:
            app.press(open_file[0])
            # A file shows by its name, with or without its extension.
            stem = os.path.splitext(SAMPLE_FILES[0])[0]
            if robot.poll(lambda: self.shows_name(app, stem), SCREEN_LIMIT):
                self.settled(app)
                self.shot(app, "file-browser")
            else:
                self.skip("file-browser", "the remote control's %r shows no files" % self.tr["files"]["openFile"])
        # Back to the home page: Escape closes the file browser, then the panel.
        stem = os.path.splitext(SAMPLE_FILES[0])[0]

        def panel_or_browser():
            return self.shows_name(app, stem) or [b for b in app.find_all("push button")
                                                  if b.name == self.tr["actions"]["previousTrack"]]
        for _ in range(4):
            # The panel steps back in once the browser has gone: give it the time to show.
            robot.poll(panel_or_browser, 1.5)
            if not panel_or_browser():
                break
            app.press_key("Escape")
            robot.poll(lambda: not panel_or_browser(), 2.0)

    def tabs(self, app):
        for name in ("history", "devices", "settings", "about"):
            label = self.tr["home"][name]
            app.open_tab(label)
            # A tab shows at once; a placeholder that is still there then is the tab's stand-in.
            robot.poll(lambda: not self.is_placeholder(app, label), 1.0)
            if self.is_placeholder(app, label):
                self.skip(name, "the tab still shows its placeholder")
                continue
            self.settled(app)
            self.shot(app, name)


def update_readme(path, out, taken):
    """Rewrites the README's screenshots section with the screenshots in `out`, in SCREENS order."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if README_START not in text or README_END not in text:
        raise SystemExit("%s has no screenshots section (%s ... %s)" % (path, README_START, README_END))
    folder = os.path.relpath(out, os.path.dirname(os.path.abspath(path)))
    cells = ['<td><img src="%s/%s.png" width="%d" alt="%s"><br>%s</td>'
             % (folder, name, README_IMAGE_WIDTH, caption, caption) for name, caption in SCREENS if name in taken]
    rows = ["<tr>" + "".join(cells[i:i + 2]) + "</tr>" for i in range(0, len(cells), 2)]
    lines = [README_START] + (["<table>"] + rows + ["</table>"] if rows else []) + [README_END]
    pattern = re.compile(re.escape(README_START) + ".*?" + re.escape(README_END), re.S)
    text = pattern.sub(lambda _: "\n".join(lines), text, count=1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the couchwave executable")
    parser.add_argument("--out", required=True, help="the folder for the PNGs")
    parser.add_argument("--readme", help="a README whose screenshots section lists them")
    options = parser.parse_args()
    os.makedirs(options.out, exist_ok=True)
    # Each run makes the whole set afresh: a screen that no longer shows leaves no old picture.
    for name, _ in SCREENS:
        path = os.path.join(options.out, name + ".png")
        if os.path.exists(path):
            os.remove(path)
    tr = robot.load_texts("en")
    media = tempfile.mkdtemp(prefix="couchwave-media-")
    for name in SAMPLE_FILES:
        with open(os.path.join(media, name), "wb") as f:
            f.write(b"\0" * 1024)

    with robot.Desktop() as desktop:
        walk = Walk(desktop, options.out, tr)
        walk.app_path = options.app
        apps = []

        def flow():
            apps.append(walk.start(dict(robot.HOME_PREFERENCES, alias="Living room")))
            apps.append(walk.start({"alias": "Desk", "media_folders": [media]}))
            living_room, desk = apps
            walk.onboarding(desk)
            walk.pair(desk, living_room)
            # The tabs first: the panel and the browser end the walk, so nothing of theirs
            # can stay in front of a tab's picture.
            walk.tabs(living_room)
            walk.media_and_panel(living_room, "Desk")
        walk.problems += robot.flow_problems(apps, flow)

    if options.readme:
        update_readme(options.readme, options.out, walk.taken)
    for line in walk.problems:
        print("FAIL", line)
    print("screenshots: %d taken, %d skipped, %d problems; in %s"
          % (len(walk.taken), len(walk.skipped), len(walk.problems), options.out))
    return 1 if walk.problems else 0


if __name__ == "__main__":
    sys.exit(main())
