"""The outcome of a script of steps (the walks): what went wrong, and its exit code."""

import sys

from .waits import RobotError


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
