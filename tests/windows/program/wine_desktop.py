"""A desktop of its own for the Windows program under Wine.

A private X display (Xvfb) that Wine draws into, the private Wine prefix
(build/wine-prefix), the fake back end's demo companies on a loopback address
of their own, and the programs started on that display. The user's input comes
from outside as a user's does: keys and clicks through the X display (xdotool),
what the screen shows read back from the display (screen.py). Everything
started here is stopped, in the reverse order, when the desktop ends; Wine's
own processes with the prefix's wineserver.
"""

import glob
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "screen_reader"))

import screen  # noqa: E402
from desktop_session import (Bound, Children, Output, SessionError, _read_line,  # noqa: E402,F401
                             exit_text, start_display, stop_process, wait_line)

SCREEN_SIZE = (1600, 1000)


def windows_path(path):
    """A Linux path as the Windows program sees it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineDesktop(Children):
    def __init__(self, out, prefix, wine, wineserver):
        super().__init__()
        self.out = out
        self.prefix = prefix
        self.wine = wine
        self.wineserver = wineserver
        self.display = None
        self.shots = 0

    # -- start ---------------------------------------------------------------

    def start(self):
        try:
            self._start_display()
            if not os.path.exists(os.path.join(self.prefix, "system.reg")):
                bound = Bound("Wine to make its prefix", 300)
                result = subprocess.run([self.wine, "wineboot", "-i"], env=self.env(), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        timeout=max(bound.left(), 1))
                if result.returncode != 0:
                    raise SessionError(f"wineboot -i ended with {exit_text(result.returncode)}")
                # The programs start a server of their own, once the one wineboot
                # started (with what it runs on after it returns) has ended.
                subprocess.run([self.wineserver, "-w"], env=self.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=max(bound.left(), 1))
            self.keep_user_folders_inside()
        except BaseException:
            self.stop()
            raise
        return self

    def _start_display(self):
        self.display = start_display(self.spawn, f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}x24")

    def keep_user_folders_inside(self):
        """Wine links the prefix user's Documents, Desktop, ... to the Linux
        user's home when it makes the prefix: each such link becomes a folder
        of the prefix, so that what the programs write there stays in it."""
        inside = os.path.realpath(self.prefix) + os.sep
        for folder in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "*")):
            if os.path.islink(folder) and not os.path.realpath(folder).startswith(inside):
                os.remove(folder)
                os.mkdir(folder)

    def user_files(self, patterns):
        """The files and folders of the prefix's users that match the patterns
        (relative to a user's folder), all inside the prefix."""
        inside = os.path.realpath(self.prefix) + os.sep
        found = []
        for user in glob.glob(os.path.join(self.prefix, "drive_c", "users", "*")):
            for pattern in patterns:
                found.extend(path for path in glob.glob(os.path.join(user, pattern))
                             if os.path.realpath(path).startswith(inside))
        return sorted(found)

    # -- what runs on it -----------------------------------------------------

    def env(self, extra=None):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER"):
            env.pop(name, None)
        env.update({
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            # No Mono or Gecko installers; no menu entries or file types in the Linux user's desktop.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        })
        if self.display:
            env["DISPLAY"] = self.display
        if extra:
            env.update(extra)
        return env

    def start_fake_backend(self, program, host, request_log, extra=()):
        """The demo companies on `host` at a port of their own; its base address."""
        process = self.spawn("fake-backend", [program, "--demo", "--host", host, "--port", "0", "--request-log",
                                              request_log, *extra],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = _read_line(process.stdout.fileno(), "fake-backend", 60)
        base = line.rsplit(" ", 1)[-1].strip()
        if not base.startswith("http://"):
            raise SessionError("fake-backend: " + line)
        return base

    def start_windows_program(self, name, argv, env, log_path):
        """A Windows program under Wine on this desktop: the process and its
        output (standard output and error), also written to `log_path`."""
        process = self.spawn(name, [self.wine, *argv], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, env=self.env(env))
        return process, Output(process.stdout, copy_to=log_path)

    def run_windows_program(self, argv, seconds, env=None):
        """Runs a Windows program to its end; its exit status and output."""
        result = subprocess.run([self.wine, *argv], env=self.env(env), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=seconds)
        return result.returncode, result.stdout.decode(errors="replace")

    # -- the display ---------------------------------------------------------

    def xdotool(self, *args, seconds=30):
        result = subprocess.run(["xdotool", *args], env=self.env(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=seconds)
        return result.returncode, result.stdout.decode(errors="replace")

    def windows_titled(self, title):
        """The X windows shown with exactly this title."""
        pattern = "^" + "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in title) + "$"
        status, out = self.xdotool("search", "--onlyvisible", "--name", pattern)
        return [line for line in out.split() if line] if status == 0 else []

    def geometry(self, window):
        """(x, y, width, height) of an X window on the screen; None once it is gone."""
        status, out = self.xdotool("getwindowgeometry", "--shell", window)
        if status != 0:
            return None
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        try:
            return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])
        except (KeyError, ValueError):
            return None

    def wait_window(self, title, alive, seconds=120):
        """The first window shown with `title`, while `alive()`; its id and geometry."""
        bound = Bound(f"a window titled \"{title}\"", seconds)
        while True:
            for window in self.windows_titled(title):
                place = self.geometry(window)
                if place and place[2] > 1 and place[3] > 1:
                    return window, place
            if not alive():
                raise bound.failure("the program ended")
            if bound.left() <= 0:
                raise bound.failure()
            time.sleep(0.2)

    def pointer(self):
        """Where the pointer is on the screen: (x, y), or None."""
        status, out = self.xdotool("getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split() if "=" in line) if status == 0 else {}
        try:
            return int(values["X"]), int(values["Y"])
        except (KeyError, ValueError):
            return None

    def move_pointer(self, x, y):
        """The pointer to (x, y) of the screen. Over Wine's windows xdotool's
        --sync waits about 15 s for a move when the pointer is there already
        (a tap done again), so that move is left out."""
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", str(x), str(y))

    def click(self, x, y):
        """A left click at (x, y) of the screen."""
        self.move_pointer(x, y)
        time.sleep(0.05)
        self.xdotool("click", "1")

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "60", *keys)

    def grab(self):
        return screen.grab(self.display)

    def screenshot(self, name):
        """Writes what the screen shows now to the output folder; its path."""
        self.shots += 1
        path = os.path.join(self.out, f"{self.shots:02d}-{name}.png")
        try:
            self.grab().write_png(path)
        except OSError as e:
            return f"(no screenshot: {e})"
        return path

    # -- stop ----------------------------------------------------------------

    def stop_wine(self):
        """Ends every Windows process of the prefix."""
        subprocess.run([self.wineserver, "-k"], env=self.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run([self.wineserver, "-w"], env=self.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)

    def stop(self):
        # Wine's processes end while the display they draw into is still there.
        self.stop_children(but=("Xvfb",))
        try:
            self.stop_wine()
        except (OSError, subprocess.TimeoutExpired):
            pass
        self.stop_children()


def wipe(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    elif os.path.lexists(path):
        os.remove(path)
