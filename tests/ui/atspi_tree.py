#!/usr/bin/python3
# Reads the updater's window through AT-SPI, as a screen reader does: finds the application
# on the accessibility bus, prints the tree of each screen it reaches, checks the roles and
# names a screen reader relies on, and presses Start and Next through their actions. With the
# argument "popup", reads the network error popup instead and answers it.
# Run by atspi_test.sh, with Debian's python3 (pyatspi is a Debian package).
import sys
import time

import pyatspi

APPLICATION = "halvik-updater"
TIMEOUT = 60


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, find, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APPLICATION:
            return app
    return None


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def describe(node):
    line = "[%s] %r" % (node.getRoleName(), node.name)
    if node.description:
        line += " description=%r" % node.description
    try:
        value = node.queryValue()
        line += " value=%g (%g..%g)" % (value.currentValue, value.minimumValue,
                                         value.maximumValue)
    except NotImplementedError:
        pass
    try:
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if names:
            line += " actions=" + ",".join(names)
    except NotImplementedError:
        pass
    return line


def tree(node, depth=0):
    lines = ["  " * depth + describe(node)]
    for child in children(node):
        if child is not None and showing(child):
            lines += tree(child, depth + 1)
    return lines


def find(node, role, name=None, accept=None):
    for child in children(node):
        if child is None or not showing(child):
            continue
        if (child.getRole() == role and (name is None or child.name == name)
                and (accept is None or accept(child))):
            return child
        found = find(child, role, name, accept)
        if found:
            return found
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == "press":
            action.doAction(i)
            return
    fail("%s offers no press action" % describe(node))


def check_language_list(app, combo):
    # Pressed, the combo box opens its list, whose entries are list items named by their
    # languages, the chosen one among them; pressed again, it closes the list unchanged.
    press(combo)
    languages = wait_for("the open language list", lambda: find(app, pyatspi.ROLE_LIST))
    print_tree("open language list", languages)
    items = [child for child in children(languages) if child is not None and showing(child)]
    if not items:
        fail("the open language list has no entries")
    for item in items:
        if item.getRole() != pyatspi.ROLE_LIST_ITEM or not item.name:
            fail("a language list entry is %s" % describe(item))
    if combo.name.split(": ")[-1] not in [item.name for item in items]:
        fail("the chosen language of %r is not in the list" % combo.name)
    press(combo)
    wait_for("the language list to close", lambda: not find(app, pyatspi.ROLE_LIST))
    if combo.name != "Voice-prompt language: English":
        fail("closing the list changed the language to %r" % combo.name)


# The percentage figure as the progress screen shows it ("42%"), or None.
def shown_percentage(app):
    figure = find(app, pyatspi.ROLE_STATIC, None, lambda node: node.name.endswith("%"))
    if figure is None:
        figure = find(app, pyatspi.ROLE_LABEL, None, lambda node: node.name.endswith("%"))
    if figure is None:
        return None
    try:
        return float(figure.name[:-1].strip())
    except ValueError:
        return None


def print_tree(title, app):
    print("=== " + title)
    for line in tree(app):
        print(line)
    sys.stdout.flush()


def popup_main():
    # The firmware server is gone: Start ends on the network error popup, an alert with its
    # title and message, whose Try again leads home.
    app = wait_for("the application on the accessibility bus", application)
    start = wait_for("the Start button", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Start"))
    press(start)
    alert = wait_for("the network error popup", lambda: find(app, pyatspi.ROLE_ALERT))
    print_tree("network error popup", app)
    if alert.name != "Network Error.":
        fail("the alert is named %r" % alert.name)
    if alert.description != "Please check your internet connection and try again.":
        fail("the alert's message is %r" % alert.description)
    again = find(alert, pyatspi.ROLE_PUSH_BUTTON, "Try again") or fail("no Try again in the alert")
    press(again)
    wait_for("the home screen's Start",
             lambda: not find(app, pyatspi.ROLE_ALERT)
             and find(app, pyatspi.ROLE_PUSH_BUTTON, "Start"))
    print("PASS")


def main():
    if sys.argv[1:] == ["popup"]:
        popup_main()
        return
    app = wait_for("the application on the accessibility bus", application)

    start = wait_for("the Start button", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Start"))
    find(app, pyatspi.ROLE_PUSH_BUTTON, "Close") or fail("no Close button")
    print_tree("home screen", app)
    press(start)

    # The firmware update screen: its own Next, the language combo box, the versions.
    next_button = wait_for("the update screen's Next",
                           lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Next"))
    print_tree("update screen", app)
    combo = find(app, pyatspi.ROLE_COMBO_BOX) or fail("no language combo box")
    if combo.name != "Voice-prompt language: English":
        fail("the language combo box is named %r, not by what it chooses" % combo.name)
    check_language_list(app, combo)
    # The version figures are texts of their own, as screen review reads them.
    for label in ("Installed version 1.0.0", "New version 1.1.0"):
        find(app, pyatspi.ROLE_LABEL, label) or fail("no text " + label)
    press(next_button)

    bar = wait_for("the progress bar", lambda: find(app, pyatspi.ROLE_PROGRESS_BAR))
    value = bar.queryValue()
    if not (0 <= value.currentValue <= 100 and value.maximumValue == 100):
        fail("the progress bar's value is %g of %g" % (value.currentValue, value.maximumValue))
    print_tree("progress screen", app)
    # The figure moves while it is read: a reading counts when the text stood still across it.
    def bar_matches_figure():
        before = shown_percentage(app)
        current = bar.queryValue().currentValue
        return before is not None and before == shown_percentage(app) and current == before
    wait_for("the progress bar's value to be the shown percentage", bar_matches_figure)

    wait_for("the finish screen's OK", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    print_tree("finish screen", app)
    print("PASS")


if __name__ == "__main__":
    main()
