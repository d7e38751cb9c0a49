#!/usr/bin/env python3
"""From a fresh store: the onboarding shows over the home page; Next, Next and Get started, pressed
as a screen reader does, lead to the home page; a restart then goes straight to it. Pictures:
each step and the language menu.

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

        def shot(name):
            return os.path.join(options.screenshots, name)

        def walk():
            app.window()
            next_button = app.find("push button", steps[0], timeout=robot.START_LIMIT)
            app.picture(shot("onboarding_step1.png"))
            app.click(app.find("combo box", robot.tr(texts, "settings.language")))
            entries = robot.wait_until(lambda: app.find_all("menu item"), "the language menu's entries")
            app.wait_until_still(entries[0])
            app.screenshot(shot("onboarding_language_menu.png"))
            app.press_key("Escape")
            robot.wait_until(lambda: not app.find_all("menu item"), "the language menu to close")
            app.press(next_button)
            title = robot.wait_until(lambda: app.text_showing(robot.tr(texts, "welcome.pairingTitle")), "the second card")

            def centred():
                x, _, w, _ = robot.extents(title)
                wx, _, ww, _ = robot.extents(app.window())
                return abs((x + w / 2) - (wx + ww / 2)) < 2
            robot.wait_until(centred, "the second card in the middle")
            app.picture(shot("onboarding_step2.png"), still=title)
            robot.advance_onboarding(app, texts)
            app.picture(shot("onboarding_step3.png"))
            robot.finish_onboarding(app, texts)
            app.restart().wait_started()
            app.wait_for_text(robot.tr(texts, "devices.nearbyDevices"))  # the media tab's heading
            if set(steps) & set(robot.onboarding_buttons(app)):
                problems.append("after a restart the onboarding showed again")
        problems += robot.flow_problems([app], walk)

    return robot.report("onboarding walk", problems)


if __name__ == "__main__":
    sys.exit(main())
