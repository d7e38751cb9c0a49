#!/usr/bin/env python3
"""From a fresh store: the onboarding shows over the home page; Next, Next and Get started, pressed
as a screen reader does, lead to the home page; a restart then goes straight to it.

    onboarding_walk_test.py --app build/bin/couchwave --screenshots build/screenshots/robot
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import couchwave_robot as robot  # noqa: E402


def buttons(app):
    return [a.name for a in app.find_all("push button")]


def press_next(app):
    """Presses a showing "Next", if there is one; never counts as done."""
    for button in app.find_all("push button"):
        if button.name == "Next":
            app.press(button)
            break
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the couchwave executable")
    parser.add_argument("--screenshots", required=True, help="the folder for the screenshots")
    options = parser.parse_args()
    os.makedirs(options.screenshots, exist_ok=True)
    problems = []

    with robot.Desktop() as desktop:
        app = desktop.start_app(executable=options.app, language="en")
        try:
            app.window()
            app.find("push button", "Next", timeout=robot.START_LIMIT)
            desktop.screenshot(os.path.join(options.screenshots, "onboarding_step1.png"))
            # A press while a step still moves is dropped, so "Next" is pressed until the last
            # step's button shows: two moves.
            robot.wait_until(lambda: "Get started" in buttons(app) or press_next(app),
                             "the last step's Get started")
            desktop.screenshot(os.path.join(options.screenshots, "onboarding_step3.png"))
            app.press(app.find("push button", "Get started"))
            robot.wait_until(lambda: "Get started" not in buttons(app) and "Next" not in buttons(app),
                             lambda: "the onboarding to go; buttons: %s" % buttons(app))
            app.wait_for_text("Nearby devices")  # the media tab's heading
            app.stop()
            app._root = None
            app.start()
            app.window()
            robot.wait_until(app.server_started, "the home page to start the server", robot.START_LIMIT)
            app.wait_for_text("Nearby devices")  # the media tab's heading
            if "Next" in buttons(app) or "Get started" in buttons(app):
                problems.append("after a restart the onboarding showed again")
        except robot.RobotError as error:
            problems.append("the walk stopped: %s" % error)
            print(app.output(), file=sys.stderr)
        problems += ["QML warning: " + line for line in app.qml_warnings()]

    for line in problems:
        print("FAIL", line)
    print("onboarding walk: %d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
