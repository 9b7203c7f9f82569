"""The harness's own promises: a wait on a silent child ends at its net, and a
child ends with the session, leaving none of its temporary files behind.

    desktop_session_test.py
"""

import os
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_session import DesktopSession, SessionError, _read_line  # noqa: E402


class DesktopSessionTest(unittest.TestCase):
    def test_a_child_that_says_nothing_fails_the_wait_at_its_net(self):
        read_end, write_end = os.pipe()  # the writer stays open: no end of file
        try:
            with self.assertRaises(SessionError):
                _read_line(read_end, "silent child", time.monotonic() + 0.2)
        finally:
            os.close(read_end)
            os.close(write_end)

    def test_a_child_ended_with_the_session_leaves_no_temporary_folder(self):
        session = DesktopSession()
        try:
            child = session.spawn(
                "child", [sys.executable, "-c",
                          "import sys, tempfile; print(tempfile.mkdtemp(), flush=True); sys.stdin.read()"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=session.child_env())
            made = _read_line(child.stdout.fileno(), "child", time.monotonic() + 60)
            self.assertTrue(os.path.isdir(made))
        finally:
            session.stop()
        self.assertIsNotNone(child.poll())
        self.assertFalse(os.path.exists(made), made)
        self.assertFalse(os.path.exists(session.root))


if __name__ == "__main__":
    unittest.main()
