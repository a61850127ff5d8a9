#!/usr/bin/env python3
"""Reads Quenrith's windows through AT-SPI, as a screen reader does, and
works them with the accessible actions alone.

The program runs on the collection written by e2e_accessibility.sh, in order
from tip 4, so tip 5 of 7 shows first. Prints what a screen reader would
say for each value and exits non-zero at the first thing it cannot read.
"""

import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# get_action_name is the one that names the action, not its translation.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TIMEOUT = 30.0


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            found = probe()
            if found:
                return found
        except GLib.Error as e:  # the tree changed under us
            last = e
        time.sleep(0.2)
        # Events the program sent meanwhile reach their listeners.
        while GLib.MainContext.default().iteration(False):
            pass
    raise Failure(f"timed out waiting for {what}" + (f" ({last})" if last else ""))


def walk(acc):
    yield acc
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def text_of(acc):
    if "Text" not in (acc.get_interfaces() or []):
        return None
    return Atspi.Text.get_text(acc, 0, Atspi.Text.get_character_count(acc))


def states(acc):
    return acc.get_state_set()


def app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and a.get_name() == "quenrith":
            a.clear_cache()
            return a
    return None


def window(title):
    a = app()
    if a is None:
        return None
    for i in range(a.get_child_count()):
        w = a.get_child_at_index(i)
        if w is not None and w.get_name() == title and states(w).contains(Atspi.StateType.SHOWING):
            return w
    return None


def no_window(title):
    return window(title) is None


def labelled_by(acc):
    out = []
    for rel in acc.get_relation_set() or []:
        if rel.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            out += [rel.get_target(i) for i in range(rel.get_n_targets())]
    return out


def labels_for(acc):
    out = []
    for rel in acc.get_relation_set() or []:
        if rel.get_relation_type() == Atspi.RelationType.LABEL_FOR:
            out += [rel.get_target(i) for i in range(rel.get_n_targets())]
    return out


def label_or_name(acc):
    """What a reader says for an object: the objects labelling it, else its
    own name (Orca's "label or name")."""
    labels = labelled_by(acc)
    return " ".join(t.get_name() for t in labels) if labels else acc.get_name()


def group_of(acc):
    """The group a reader (Orca) names for an option button: the first
    object labelling it, else the nearest named panel it lies in."""
    labels = labelled_by(acc)
    if labels:
        return labels[0].get_name()
    parent = acc.get_parent()
    while parent is not None and parent.get_role() != Atspi.Role.APPLICATION:
        if parent.get_role() in (Atspi.Role.PANEL, Atspi.Role.FILLER) and parent.get_name():
            return parent.get_name()
        parent = parent.get_parent()
    return None


def number_of(acc):
    """A number box as a reader gets it: its text and its value."""
    value = Atspi.Value.get_current_value(acc) if "Value" in acc.get_interfaces() else None
    return text_of(acc), value


def value_of(win, caption):
    """The object a caption names, and its text."""
    for acc in walk(win):
        if any(t.get_name() == caption for t in labelled_by(acc)):
            return acc, text_of(acc)
    raise Failure(f"nothing in '{win.get_name()}' is labelled by '{caption}'")


def check_value(win, caption, expected):
    acc, text = value_of(win, caption)
    name = acc.get_name()
    print(f"  {acc.get_role_name()} '{name}': '{text}'")
    if name != caption:
        raise Failure(f"the value under '{caption}' is named '{name}'")
    if text != expected:
        raise Failure(f"'{caption}' reads '{text}', the window shows '{expected}'")
    return acc


def find(win, role, name):
    for acc in walk(win):
        if acc.get_role() == role and acc.get_name() == name:
            return acc
    raise Failure(f"no {role.value_nick} named '{name}' in '{win.get_name()}'")


def press(win, name):
    button = find(win, Atspi.Role.PUSH_BUTTON, name)
    for i in range(Atspi.Action.get_n_actions(button)):
        if Atspi.Action.get_action_name(button, i).lower() == "press":
            Atspi.Action.do_action(button, i)
            return
    raise Failure(f"'{name}' has no Press action")


def check_window_roles():
    a = app()
    for i in range(a.get_child_count()):
        w = a.get_child_at_index(i)
        if w is not None and w.get_role() == Atspi.Role.FILLER:
            raise Failure(f"window '{w.get_name()}' has the role filler")


def check_plain_names(win):
    """Names are said as words: none starts or ends with a space."""
    for acc in walk(win):
        name = acc.get_name() or ""
        if name != name.strip():
            raise Failure(f"{acc.get_role_name()} '{name}' in '{win.get_name()}' is named with spaces around")


def check_no_hidden(win):
    """Nothing hidden that a reader could announce: Qt's own empty parts of
    a scrolling box (the container of a scroll bar not needed) may stay."""
    for acc in walk(win):
        if acc is win:
            continue
        st = states(acc)
        shown = st.contains(Atspi.StateType.SHOWING) and st.contains(Atspi.StateType.VISIBLE)
        if not shown and (acc.get_name() or text_of(acc)):
            parent = acc.get_parent()
            raise Failure(f"hidden {acc.get_role_name()} '{acc.get_name()}' "
                          f"('{text_of(acc)}', {acc.get_child_count()} inside, in "
                          f"{parent.get_role_name()} '{parent.get_name()}') is in '{win.get_name()}'")


def main():
    Atspi.init()
    wait_for("the program on the accessibility bus", app, 60)
    main_win = wait_for("the main window", lambda: window("Quenrith Version 1.0"), 60)
    print(f"main window: {main_win.get_role_name()}")
    if main_win.get_role() != Atspi.Role.FRAME:
        raise Failure(f"the main window has the role {main_win.get_role_name()}")
    check_window_roles()

    print("values:")
    current = check_value(main_win, "Current hadith", "5")
    check_value(main_win, "Total hadiths", "7")
    check_value(main_win, "Show method", "By order")
    check_value(main_win, "Narrated by", "Narrator five")
    check_value(main_win, "Source", "Book five, 55")
    # And the caption says which value it names.
    caption = [t for t in labelled_by(current) if t.get_name() == "Current hadith"][0]
    if not any(text_of(t) == "5" for t in labels_for(caption)):
        raise Failure("'Current Hadtih:' is not the label for its value")
    saying = find(main_win, Atspi.Role.TEXT, "Hadith")
    print(f"  text 'Hadith': '{text_of(saying)}'")
    # The saying, then its whole source as the last paragraph.
    if text_of(saying) != "The fifth saying\n\nBook five, 55":
        raise Failure(f"the saying reads '{text_of(saying)}'")
    focused = [acc for acc in walk(main_win) if states(acc).contains(Atspi.StateType.FOCUSED)]
    print("focus: " + ", ".join(f"{f.get_role_name()} '{f.get_name()}'" for f in focused))
    if len(focused) != 1:
        raise Failure(f"{len(focused)} objects have the focus")
    if focused[0].get_role() != Atspi.Role.IMAGE:
        raise Failure("the first focus is not on the picture")
    check_no_hidden(main_win)
    check_plain_names(main_win)

    # Next, by the accessible action: the values follow.
    press(main_win, "Next Hadith")
    wait_for("tip 6", lambda: value_of(main_win, "Current hadith")[1] == "6")
    wait_for("the saying of tip 6", lambda: text_of(saying) == "A saying without marks")
    print("after Next: tip 6 read out")

    # The options window, a dialog without its scratch box; the start number
    # set with "+" by its Press action.
    press(main_win, "Options")
    opts = wait_for("the options window", lambda: window("Quenrith options"))
    print(f"options window: {opts.get_role_name()}")
    if opts.get_role() != Atspi.Role.DIALOG:
        raise Failure(f"the options window has the role {opts.get_role_name()}")
    # While it keeps the focus, Press on the main window's buttons is
    # refused as a click on them is: no other tip.
    press(main_win, "Next Hadith")
    time.sleep(0.5)  # a pressed button clicks after 0.1 s
    if value_of(main_win, "Current hadith")[1] != "6":
        raise Failure("Next was pressed through the options window")
    print("Press on Next under the options window: refused")
    check_window_roles()
    check_no_hidden(opts)
    for acc in walk(opts):
        if "internal use" in (acc.get_name() or "") or "internal use" in (text_of(acc) or ""):
            raise Failure("the options window's scratch box is in the tree")
    check_plain_names(opts)
    # The two choices are said with the frame they lie over, and each by
    # its own name: the caption as meant, where it is misspelt.
    for name in ("Show Hadiths Randomly", "Show hadiths in order starting from hadith number"):
        radio = find(opts, Atspi.Role.RADIO_BUTTON, name)
        said = (group_of(radio), label_or_name(radio))
        print(f"  radio button: group '{said[0]}', said as '{said[1]}'")
        if said != ("Hadith Seek", name):
            raise Failure(f"the option button '{name}' is said as {said}")
        parent = radio.get_parent()
        back = parent.get_child_at_index(radio.get_index_in_parent())
        if back is None or back.get_name() != name:
            raise Failure(f"'{parent.get_name()}' does not hold '{name}' where it says")
    # The start number: a spin button that cannot be typed into, whose value
    # is the stored number (not the tip on screen).
    start = find(opts, Atspi.Role.SPIN_BUTTON, "Start from hadith")
    st = states(start)
    print(f"  spin button 'Start from hadith': {number_of(start)}, read-only "
          f"{st.contains(Atspi.StateType.READ_ONLY)}, editable {st.contains(Atspi.StateType.EDITABLE)}")
    if not st.contains(Atspi.StateType.READ_ONLY) or st.contains(Atspi.StateType.EDITABLE):
        raise Failure("the start number is not read-only")
    if "EditableText" in start.get_interfaces():
        raise Failure("the start number offers its text for editing")
    if number_of(start) != ("4", 4):
        raise Failure(f"the start number reads {number_of(start)}")
    # Where the digit is drawn, for a reader that follows the mouse or shows
    # the text enlarged: inside the box.
    box = Atspi.Component.get_extents(start, Atspi.CoordType.SCREEN)
    digit = Atspi.Text.get_character_extents(start, 0, Atspi.CoordType.SCREEN)
    if not (box.x <= digit.x and digit.x + digit.width <= box.x + box.width and digit.width > 0
            and box.y <= digit.y and digit.y + digit.height <= box.y + box.height and digit.height > 0):
        raise Failure(f"the digit of the start number is placed at {digit.x},{digit.y} "
                      f"{digit.width}x{digit.height}, outside its box at {box.x},{box.y} {box.width}x{box.height}")
    changes = []
    listener = Atspi.EventListener.new(
        lambda e: changes.append(number_of(e.source)) if e.source.get_name() == "Start from hadith" else None)
    listener.register("object:property-change:accessible-value")
    press(opts, "One more")
    press(opts, "One more")
    press(opts, "One less")
    wait_for("the start number 5", lambda: number_of(start) == ("5", 5))
    press(opts, "One less")
    wait_for("the start number 4", lambda: number_of(start) == ("4", 4))
    # A reader on the number is told of each change.
    wait_for("four changes of value told", lambda: len(changes) >= 4)
    listener.deregister("object:property-change:accessible-value")
    print(f"start number: 4, Press on + + - reads 5, - reads 4; told {changes}")
    press(opts, "OK, Insh'Allah!")
    wait_for("the options window to close", lambda: no_window("Quenrith options"))
    wait_for("tip 4 chosen", lambda: value_of(main_win, "Current hadith")[1] == "4")

    press(main_win, "About")
    about = wait_for("the about window", lambda: window("About Quenrith!"))
    print(f"about window: {about.get_role_name()}")
    if about.get_role() != Atspi.Role.DIALOG:
        raise Failure(f"the about window has the role {about.get_role_name()}")
    find(about, Atspi.Role.LABEL, "Bismillah Rahman Rahim")
    check_plain_names(about)
    press(about, "OK")
    wait_for("the about window to close", lambda: no_window("About Quenrith!"))

    press(main_win, "Help!")
    help_win = wait_for("the help window", lambda: window("Help!"))
    print(f"help window: {help_win.get_role_name()}")
    if help_win.get_role() != Atspi.Role.FRAME:
        raise Failure(f"the help window has the role {help_win.get_role_name()}")
    check_plain_names(help_win)
    help_text = text_of(find(help_win, Atspi.Role.TEXT, "Help"))
    if not help_text.startswith("Assalamu Alaikum!") or "Quenrith's database" not in help_text:
        raise Failure(f"the help reads '{help_text[:60]}'")
    press(help_win, "OK")
    wait_for("the help window to close", lambda: no_window("Help!"))

    press(main_win, "OK")
    print("PASS: every value read out")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        sys.exit(1)
