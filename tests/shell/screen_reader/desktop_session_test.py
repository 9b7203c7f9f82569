"""The harness's own promises: a wait on a silent child ends at its net, or
at the run's budget, and says what it waited for and how long; a whole walk
of the reader is one that began after the wait; the parts of a group of
screens walk each screen once; and a child ends with the session, leaving
none of its temporary files behind.

    desktop_session_test.py
"""

import os
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_session import DesktopSession, Reader, SessionError, _read_line, set_run_budget  # noqa: E402
from screenshot_screens import share_of  # noqa: E402


class DesktopSessionTest(unittest.TestCase):
    def tearDown(self):
        set_run_budget(None)

    def test_a_wait_on_a_silent_child_ends_at_its_net_or_the_runs_budget_and_says_how_long(self):
        cases = [  # (net of the wait, budget of the run, the end it names)
            (0.2, None, "it never came within the net of 0.2 s"),
            (60, 0.2, "the run's time ran out"),
        ]
        for net, budget, why in cases:
            with self.subTest(net=net, budget=budget):
                set_run_budget(budget)
                read_end, write_end = os.pipe()  # the writer stays open: no end of file
                try:
                    with self.assertRaises(SessionError) as raised:
                        _read_line(read_end, "silent child", net)
                finally:
                    os.close(read_end)
                    os.close(write_end)
                self.assertRegex(str(raised.exception),
                                 r"^waited \d+\.\d s for the first line of silent child: " + why + "$")

    def test_a_whole_walk_is_one_that_began_after_the_wait_began(self):
        # A reader that reports a walk every 20 ms, for as long as it runs.
        walker = subprocess.Popen(
            [sys.executable, "-u", "-c",
             "import itertools, time\n"
             "for n in itertools.count(1):\n"
             "    print(f'walk {n} nodes 1 windows w'); time.sleep(0.02)"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        reader = Reader(walker)
        try:
            reader.wait_found(lambda: True)
            ended_before = reader.walks()
            reader.wait_whole_walk(lambda: True)
            # The walk under way when the wait began may have begun before it.
            self.assertGreaterEqual(reader.walks(), ended_before + 2)
        finally:
            walker.kill()
            reader.stop()
        with self.assertRaisesRegex(SessionError, r"^waited \d+\.\d s for the reader's walk \d+ to end .*"
                                                  r": the reader ended"):
            reader.wait_whole_walk(lambda: True)

    def test_the_parts_of_a_group_of_screens_take_every_screen_once_in_nearly_equal_shares(self):
        for count in range(1, 25):
            names = [f"screen-{i}" for i in range(count)]
            for parts in range(1, min(count, 6) + 1):
                with self.subTest(count=count, parts=parts):
                    shares = [share_of(names, k, parts) for k in range(1, parts + 1)]
                    self.assertEqual(sum(shares, []), names)
                    sizes = [len(s) for s in shares]
                    self.assertLessEqual(max(sizes) - min(sizes), 1)

    def test_a_child_ended_with_the_session_leaves_no_temporary_folder(self):
        session = DesktopSession()
        try:
            child = session.spawn(
                "child", [sys.executable, "-c",
                          "import sys, tempfile; print(tempfile.mkdtemp(), flush=True); sys.stdin.read()"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=session.child_env())
            made = _read_line(child.stdout.fileno(), "child", 60)
            self.assertTrue(os.path.isdir(made))
        finally:
            session.stop()
        self.assertIsNotNone(child.poll())
        self.assertFalse(os.path.exists(made), made)
        self.assertFalse(os.path.exists(session.root))


if __name__ == "__main__":
    unittest.main()
