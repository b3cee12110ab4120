#!/usr/bin/python3
"""Reads a running program's accessibility tree over AT-SPI, as a screen reader does.

    accessibility_tree.py tree APP      every object of APP's tree, one line each
    accessibility_tree.py focused APP   the object that has the keyboard focus

A line is tab-separated: depth, role, name, states (comma-separated: showing, focusable,
focused), the extents on the screen as x,y,width,height, and for tables the names of
their column headers (separated by "|"). Tabs and line breaks in names become blanks.
Exits with 2 when APP is not on the bus within 20 seconds.
"""
import sys
import time

import pyatspi

MAX_DEPTH = 40
# Rows of a long list say nothing more about its structure.
MAX_CHILDREN = 200


def find_application(name, limit_seconds=20.0):
    end = time.monotonic() + limit_seconds
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def flat(text):
    return " ".join((text or "").split())


def describe(node, depth):
    states = node.getState()
    marks = [label for label, state in (("showing", pyatspi.STATE_SHOWING),
                                        ("focusable", pyatspi.STATE_FOCUSABLE),
                                        ("focused", pyatspi.STATE_FOCUSED))
             if states.contains(state)]
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        extents = f"{box.x},{box.y},{box.width},{box.height}"
    except NotImplementedError:
        extents = "0,0,0,0"
    headers = []
    try:
        table = node.queryTable()
        for column in range(table.nColumns):
            header = table.getColumnHeader(column)
            headers.append(flat(header.name) if header is not None else "")
    except NotImplementedError:
        pass
    return "\t".join([str(depth), node.getRoleName(), flat(node.name), ",".join(marks), extents,
                      "|".join(headers)])


def walk(node, depth, visit):
    if node is None or depth > MAX_DEPTH:
        return
    if not visit(node, depth):
        return
    for index in range(min(node.childCount, MAX_CHILDREN)):
        walk(node.getChildAtIndex(index), depth + 1, visit)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("tree", "focused"):
        print(__doc__, file=sys.stderr)
        return 1
    app = find_application(sys.argv[2])
    if app is None:
        print(f"no application named {sys.argv[2]} on the accessibility bus", file=sys.stderr)
        return 2
    lines = []

    def visit(node, depth):
        if sys.argv[1] == "tree":
            lines.append(describe(node, depth))
            return True
        states = node.getState()
        if states.contains(pyatspi.STATE_FOCUSED):
            lines.append(describe(node, depth))
        # Hidden parts cannot hold the focus.
        return depth == 0 or states.contains(pyatspi.STATE_SHOWING)

    walk(app, 0, visit)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
