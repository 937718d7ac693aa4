# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The running program as a screen reader reads and drives it through AT-SPI.

Started by atspi_test.sh with the path of kestrova: it starts the program, closes
the legal notice, opens the split window from the menu and runs a split of a
2 MiB file with AT-SPI's own calls alone, checking on the way the roles and names
of the windows, lists, summary fields and messages, and the progress bar's value.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

PATIENCE = 30  # seconds to wait for what takes a moment on an idle machine
PROGRAM = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None


def wait_for(what, find, patience=PATIENCE):
    """What find() returns once it returns something, polling until a deadline."""
    deadline = time.monotonic() + patience
    while True:
        found = find()
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError("still waiting for " + what)
        time.sleep(0.05)


def descendants(root, depth=8):
    if root is None or depth == 0:
        return
    for i in range(root.childCount):
        child = root.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child, depth - 1)


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


class ProgramThroughAtSpi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.source = os.path.join(cls.folder.name, "movie.avi")
        with open(cls.source, "wb") as f:
            f.write(os.urandom(2 * 1024 * 1024))
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        cls.program = subprocess.Popen([PROGRAM], env=env, cwd=cls.folder.name)
        cls.app = wait_for("the program on the accessibility bus", cls.find_application)

    @classmethod
    def tearDownClass(cls):
        if cls.program.poll() is None:
            cls.program.terminate()
        try:
            cls.program.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            cls.program.kill()
            cls.program.wait()
        cls.folder.cleanup()

    @classmethod
    def find_application(cls):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == cls.program.pid:
                    return app
            except Exception:  # an application leaving the bus as it is asked
                continue
        return None

    def window(self, role, name):
        """The showing top-level window of the program with this role and name."""
        def find():
            for i in range(self.app.childCount):
                window = self.app.getChildAtIndex(i)
                if window is not None and window.getRole() == role and window.name == name \
                        and showing(window):
                    return window
            return None
        return wait_for("%s '%s'" % (pyatspi.Role(role), name), find)

    def control(self, window, roles, name):
        found = [c for c in descendants(window) if c.getRole() in roles and c.name == name]
        self.assertEqual(len(found), 1, "%s in '%s'" % (name, window.name))
        return found[0]

    def press(self, window, name):
        button = self.control(window, (pyatspi.ROLE_PUSH_BUTTON,), name)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Press", names, name)
        action.doAction(names.index("Press"))

    def type_into(self, window, name, text):
        box = self.control(window, (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY), name)
        box.queryEditableText().setTextContents(text)
        wait_for("'%s' in '%s'" % (text, name), lambda: box.queryText().getText(0, -1) == text)

    def test_split_through_at_spi(self):
        notice = self.window(pyatspi.ROLE_DIALOG, "Legal Notice")
        self.press(notice, "OK")

        menu = self.window(pyatspi.ROLE_FRAME, "Kestrova! - Main Menu")
        self.press(menu, "Split Files")

        split = self.window(pyatspi.ROLE_FRAME, "Kestrova! - Split Files")
        lists = {c.name: c for c in descendants(split) if c.getRole() == pyatspi.ROLE_COMBO_BOX}
        self.assertEqual(sorted(lists), ["Speed", "Unit of the split size"])
        self.type_into(split, "Select a file to split...", self.source)
        self.type_into(split, "Save to...", self.source)
        self.type_into(split, "Split by Size...", "1024")
        self.press(split, "Start")

        summary = self.window(pyatspi.ROLE_DIALOG, "Split Summary")
        fields = [c for c in descendants(summary) if c.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)]
        self.assertEqual([f.name for f in fields],
                         ["Input File Name", "Input File Size", "Output File Name",
                          "Output File Directory", "Output File Size", "No# of Output Files"])
        for field in fields:
            self.assertTrue(field.getState().contains(pyatspi.STATE_READ_ONLY), field.name)
            self.assertFalse(field.getState().contains(pyatspi.STATE_EDITABLE), field.name)
            # Not to be changed through the screen reader either.
            shown = field.queryText().getText(0, -1)
            try:
                field.queryEditableText().setTextContents("typed over")
            except Exception:  # refused outright
                pass
            self.assertEqual(field.queryText().getText(0, -1), shown, field.name)
        self.assertEqual(fields[0].queryText().getText(0, -1), "movie.avi")
        self.assertEqual(fields[5].queryText().getText(0, -1), "2")
        self.press(summary, "Split...")

        progress = self.window(pyatspi.ROLE_DIALOG, "Splitting Progress...")
        bar = self.control(progress, (pyatspi.ROLE_PROGRESS_BAR,), "Splitting Progress")
        value = bar.queryValue()
        self.assertEqual((value.minimumValue, value.maximumValue), (0, 100))
        # Read until the run's message shows, over the progress window.
        values = []
        def ended():
            values.append(value.currentValue)
            return [w for w in (self.app.getChildAtIndex(i) for i in range(self.app.childCount))
                    if w is not None and w.name == "Split Message..." and showing(w)]
        message = wait_for("the split's message", ended)[0]
        self.assertEqual(values[0], 0)
        self.assertTrue(all(0 <= v <= 100 for v in values), values)
        self.assertEqual(values, sorted(values))
        self.assertEqual(value.currentValue, 100)
        # The run's ending is a dialog, not an alert, with its text as description.
        self.assertEqual(message.getRole(), pyatspi.ROLE_DIALOG)
        self.assertTrue(message.description.startswith("Split Complete!"), message.description)
        self.press(message, "OK")

        split = self.window(pyatspi.ROLE_FRAME, "Kestrova! - Split Files")
        self.assertTrue(os.path.exists(self.source + ".0001"))
        self.press(split, "Start")  # the split emptied the paths: refused
        refusal = self.window(pyatspi.ROLE_ALERT, "Split Message...")
        self.assertTrue(refusal.description, "the refusal's text")
        self.press(refusal, "OK")
        self.window(pyatspi.ROLE_FRAME, "Kestrova! - Split Files")

        # Closed as a user closes a window (Alt+F4 to the window manager), back to
        # the menu, whose Exit ends the program as it should: with status 0.
        subprocess.run(["xdotool", "key", "alt+F4"], check=True)
        menu = self.window(pyatspi.ROLE_FRAME, "Kestrova! - Main Menu")
        self.press(menu, "Exit")
        self.assertEqual(self.program.wait(timeout=PATIENCE), 0)


if __name__ == "__main__":
    if not PROGRAM:
        sys.exit("usage: atspi_test.py KESTROVA")
    unittest.main(verbosity=2)
