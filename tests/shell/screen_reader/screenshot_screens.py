"""Every screen of the screenshot program read over AT-SPI by a screen reader.

    screenshot_screens.py --program <vx_screenshots> [--match REGEX] [--exclude REGEX]
                          [--part K/N] [--interval 0.2] [--budget 780] [--keep]

The screenshot program renders the registered screens (light and dark, at
both sizes) on the xcb platform of a private desktop with accessibility on,
while a reader in another process walks its whole tree. Each screen stays
shown until the reader has walked it whole (a walk that began after the
screen was shown has ended), then goes, and the next is built, still under
the reader. The run fails when the program ends otherwise than
with success, a screen is never walked, or the reader fails; the failure
names the screen, what it waited for and how long. No wait lasts past the
budget (seconds from the start), which is below the test's time-out. A group
of screens too long for one run is split over several (`--part K/N`: the K-th
of N runs takes the K-th of N nearly equal shares of the screens, in the
order the program lists them).
"""

import argparse
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_session import (NET_SECONDS, Bound, DesktopSession, Output, SessionError,  # noqa: E402
                             end_on_terminate, exit_text, report_failure, set_run_budget)

APP = "vx_screenshots"


def registered(program, match, exclude, part):
    listing = subprocess.run([program, "--list"], capture_output=True, text=True, timeout=NET_SECONDS,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if listing.returncode != 0:
        raise SessionError("the screenshot program cannot list its screens")
    names = [n for n in listing.stdout.split() if n]
    if match:
        names = [n for n in names if re.search(match, n)]
    if exclude:
        names = [n for n in names if not re.search(exclude, n)]
    if part:
        names = share_of(names, *part)
    if not names:
        raise SessionError("no registered screen matches")
    return names


def share_of(names, k, n):
    """The K-th of N nearly equal shares of `names`, in their order: the N
    shares hold every name once."""
    return names[(k - 1) * len(names) // n:k * len(names) // n]


def share(text):
    """"K/N" as (K, N), 1 <= K <= N."""
    try:
        k, n = (int(x) for x in text.split("/"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"not K/N: {text}") from None
    if not 1 <= k <= n:
        raise argparse.ArgumentTypeError(f"not a share of 1 to N: {text}")
    return k, n


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--match")
    parser.add_argument("--exclude")
    parser.add_argument("--part", type=share, help="K/N: the K-th of N shares of the screens")
    parser.add_argument("--interval", type=float, default=0.2)
    parser.add_argument("--budget", type=float, default=780,
                        help="seconds from the start that no wait lasts past (below the test's time-out)")
    parser.add_argument("--keep", action="store_true", help="keep the session's folder (images, logs)")
    args = parser.parse_args()
    end_on_terminate()

    began = time.monotonic()
    set_run_budget(args.budget)
    names = registered(args.program, args.match, args.exclude, args.part)
    session = DesktopSession(keep=args.keep)
    program = None
    reader = None
    try:
        session.start()
        log = os.path.join(session.root, "screenshots.log")
        with open(log, "wb") as errors:
            program = session.spawn(
                "vx_screenshots", [args.program, "--reader", os.path.join(session.root, "images"), *names],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors,
                env=session.child_env({"QT_QPA_PLATFORM": "xcb", "ASAN_OPTIONS": "detect_leaks=0"}))
        shown_lines = Output(program.stdout)
        reader = session.start_reader(APP, args.interval)
        walked = 0
        index = 0
        shot = None
        while True:
            bound = Bound(f"the screen after {shot}" if shot else "the first screen")
            found = shown_lines.wait_for(lambda line: line.startswith("screenshots: shown ")
                                         or (line.startswith("screenshots: ") and " written to " in line), index,
                                         until=bound.deadline)
            if found is None:
                raise bound.failure("the screenshot program stopped" if shown_lines.closed else None)
            index, line = found
            index += 1
            if " written to " in line:
                break
            shot = line.split("screenshots: shown ", 1)[1]
            shown_at = time.monotonic()
            # A whole walk that began once the screen was shown.
            try:
                reader.wait_whole_walk(lambda: program.poll() is None)
            except SessionError as failure:
                raise SessionError(f"screen {shot}: {failure}") from None
            if program.poll() is not None:
                raise SessionError(f"the screenshot program ended on {shot} ({exit_text(program.returncode)})")
            walked += 1
            # Where a slow run spends its time.
            print(f"walked whole: {shot} after {time.monotonic() - shown_at:.1f} s"
                  f" ({time.monotonic() - began:.0f} s of the run)", flush=True)
            program.stdin.write(b"next\n")
            program.stdin.flush()
        program.stdin.close()
        if program.wait(NET_SECONDS) != 0:
            raise SessionError(f"the screenshot program ended with {exit_text(program.returncode)}")
        if reader.stop() != 0:
            raise SessionError("the reader failed:\n" + reader.output.text()[-4000:])
        expected = 4 * len(names)
        if walked != expected:
            raise SessionError(f"{walked} screens walked of {expected}")
        print(f"passed: {len(names)} screens, {walked} shown and walked whole by the reader, "
              f"{time.monotonic() - began:.0f} s")
        return 0
    except SessionError as failure:
        report_failure(failure, program, os.path.join(session.root, "screenshots.log"))
        if reader is not None:
            print("--- the reader's last lines:")
            print(reader.output.tail(10), flush=True)
        return 1
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
