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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the couchwave executable")
    parser.add_argument("--screenshots", required=True, help="the folder for the screenshots")
    options = parser.parse_args()
    os.makedirs(options.screenshots, exist_ok=True)
    texts = robot.load_texts("en")
    steps = (robot.tr(texts, "common.next"), robot.tr(texts, "welcome.getStarted"))
    problems = []

    with robot.Desktop() as desktop:
        app = desktop.start_app(executable=options.app, language="en")

        def walk():
            app.window()
            app.find("push button", steps[0], timeout=robot.START_LIMIT)
            desktop.screenshot(os.path.join(options.screenshots, "onboarding_step1.png"))
            robot.advance_onboarding(app, texts)
            desktop.screenshot(os.path.join(options.screenshots, "onboarding_step3.png"))
            robot.finish_onboarding(app, texts)
            app.restart().wait_started()
            app.wait_for_text(robot.tr(texts, "devices.nearbyDevices"))  # the media tab's heading
            if set(steps) & set(robot.onboarding_buttons(app)):
                problems.append("after a restart the onboarding showed again")
        problems += robot.flow_problems([app], walk)

    return robot.report("onboarding walk", problems)


if __name__ == "__main__":
    sys.exit(main())
