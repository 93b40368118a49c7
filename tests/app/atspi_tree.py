#!/usr/bin/python3
# Prints the accessible tree of one application as a screen reader reads it over AT-SPI: one JSON
# object a line, for every node under each of its windows, with the window's name, the node's
# path of roles, role, name, description and states.
# Usage: atspi_tree.py APPLICATION-NAME
import json
import sys
import time

import pyatspi


def find_application(name, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node, window, path, out):
    if node is None or len(path) > 60:
        return
    states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    out.append({
        "window": window,
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "states": states,
        "path": "/".join(path),
    })
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, window, path + ["%s[%d]" % (child.getRoleName(), i)], out)


def main():
    app = find_application(sys.argv[1])
    if app is None:
        print("no application named %s on the accessibility bus" % sys.argv[1], file=sys.stderr)
        return 1
    out = []
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        walk(window, window.name or "", [window.getRoleName()], out)
    for node in out:
        print(json.dumps(node, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
