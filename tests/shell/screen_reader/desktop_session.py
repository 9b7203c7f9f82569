"""A desktop of its own for one run of a program under a screen reader.

A private X display (Xvfb), a private D-Bus session bus, the AT-SPI bus that
at-spi-bus-launcher starts on it with accessibility switched on (as a screen
reader switches it on), the fake back end's demo companies on a port of their
own, and the programs started on that desktop in a fresh home. Everything is
stopped, in the reverse order, when the session ends.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# How long one wait may last before the run gives up: a net against a hang.
# A step takes a few seconds alone and up to a minute or so with eight runs
# at once beside a build (two whole walks of the reader, 10 to 30 s each on
# such a machine); the net is far above that.
NET_SECONDS = 300

# When the whole run must end (time.monotonic()), if the run set a budget:
# no wait lasts past it, so that a run too slow for its test's time-out still
# says which step it was in and what it waited for.
_run_ends = None


class SessionError(Exception):
    pass


def set_run_budget(seconds):
    """From now on, no wait lasts more than `seconds` from now (None: no budget)."""
    global _run_ends
    _run_ends = None if seconds is None else time.monotonic() + seconds


class Bound:
    """One wait: what it waits for, since when, and until when (its net, or
    the end of the run's budget when that comes first)."""

    def __init__(self, what, seconds=NET_SECONDS):
        self.what = what
        self.began = time.monotonic()
        self.deadline = self.began + seconds
        self.net = seconds
        self.by_budget = _run_ends is not None and _run_ends < self.deadline
        if self.by_budget:
            self.deadline = _run_ends

    def left(self):
        return self.deadline - time.monotonic()

    def until(self, seconds):
        """The earlier of `seconds` from now and the end of this wait."""
        return min(self.deadline, time.monotonic() + seconds)

    def ran_out(self):
        """Why a wait that reached its end failed, in words."""
        return "the run's time ran out" if self.by_budget else f"it never came within the net of {self.net:g} s"

    def failure(self, why=None):
        """The error of this wait, ended without what it waited for (by default: at its end)."""
        return SessionError(f"waited {time.monotonic() - self.began:.1f} s for {self.what}: {why or self.ran_out()}")


def _read_line(stream, what, seconds=NET_SECONDS):
    """The first line a child writes on `stream` (a pipe), within the net."""
    bound = Bound(f"the first line of {what}", seconds)
    line = []
    while True:
        left = bound.left()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise bound.failure()
        chunk = os.read(stream, 1)
        if not chunk:
            raise bound.failure(f"{what} closed its output")
        if chunk == b"\n":
            return b"".join(line).decode()
        line.append(chunk)


class Output:
    """The lines a child writes, collected on a thread, for a wait on one;
    copied to the file `copy_to` as they come, if given."""

    def __init__(self, stream, copy_to=None):
        self.lines = []
        self._cond = threading.Condition()
        self._closed = False
        self._copy = open(copy_to, "wb") if copy_to else None
        self._thread = threading.Thread(target=self._collect, args=(stream,), daemon=True)
        self._thread.start()

    def _collect(self, stream):
        try:
            for raw in iter(stream.readline, b""):
                if self._copy:
                    self._copy.write(raw)
                    self._copy.flush()
                text = raw.decode(errors="replace").rstrip("\n")
                with self._cond:
                    self.lines.append(text)
                    self._cond.notify_all()
        except (OSError, ValueError):
            pass  # the stream was closed on this side
        finally:
            if self._copy:
                self._copy.close()
            with self._cond:
                self._closed = True
                self._cond.notify_all()

    @property
    def closed(self):
        with self._cond:
            return self._closed

    def wait_for(self, test, start=0, until=None):
        """Index and text of the first line from `start` on that passes `test`;
        None once the output has ended without one, or at `until`
        (time.monotonic()), if given."""
        with self._cond:
            index = start
            while True:
                while index < len(self.lines):
                    if test(self.lines[index]):
                        return index, self.lines[index]
                    index += 1
                if self._closed:
                    return None
                if until is None:
                    self._cond.wait()
                    continue
                left = until - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(left)

    def wait_closed(self, seconds):
        """Waits up to `seconds` for the end of the output (all of it copied)."""
        self._thread.join(seconds)

    def text(self):
        with self._cond:
            return "\n".join(self.lines)

    def tail(self, count=10):
        with self._cond:
            return "\n".join(self.lines[-count:])


def start_display(spawn, screen):
    """A private X display (Xvfb) of `screen` ("1280x800x24"), started by
    `spawn(name, argv, **kwargs)`; its name (":5")."""
    read_end, write_end = os.pipe()
    spawn("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
          pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        number = _read_line(read_end, "Xvfb")
    finally:
        os.close(read_end)
    return ":" + number.strip()


class Children:
    """The processes a session starts, ended with this process however it
    ends, and stopped in the reverse order."""

    def __init__(self):
        self._children = []  # (name, Popen)

    def spawn(self, name, argv, **kwargs):
        """A child of the session, ended with it."""
        process = subprocess.Popen(argv, preexec_fn=_end_with_parent, **kwargs)
        self._children.append((name, process))
        return process

    def stop_children(self, but=()):
        """Stops every child whose name is not in `but`, the last started first."""
        for name, process in reversed(self._children):
            if name not in but:
                stop_process(process)
        self._children = [(name, process) for name, process in self._children if name in but]


class DesktopSession(Children):
    """Xvfb, a D-Bus session and the AT-SPI bus with accessibility on."""

    def __init__(self, keep=False):
        super().__init__()
        self.root = tempfile.mkdtemp(prefix="vx-screen-reader-")
        self.keep = keep
        # The children's temporary files go into the session's folder: a
        # program ended by a signal leaves no temporary home behind.
        tmp = os.path.join(self.root, "tmp")
        os.mkdir(tmp)
        self.env = {"TMPDIR": tmp}

    # -- start ---------------------------------------------------------------

    def start(self):
        try:
            self._start_display()
            self._start_session_bus()
            self._start_accessibility_bus()
        except BaseException:
            self.stop()
            raise
        return self

    def _start_display(self):
        self.env["DISPLAY"] = start_display(self.spawn, "1280x800x24")

    def _start_session_bus(self):
        runtime = os.path.join(self.root, "runtime")
        os.mkdir(runtime, 0o700)
        self.env["XDG_RUNTIME_DIR"] = runtime
        read_end, write_end = os.pipe()
        self.spawn("dbus-daemon",
                   ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_end}"],
                   pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=self.child_env())
        os.close(write_end)
        try:
            address = _read_line(read_end, "dbus-daemon")
        finally:
            os.close(read_end)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address.strip()

    def _start_accessibility_bus(self):
        launcher = shutil.which("at-spi-bus-launcher") or "/usr/libexec/at-spi-bus-launcher"
        self.spawn("at-spi-bus-launcher", [launcher, "--launch-immediately"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.child_env())
        # The launcher owns org.a11y.Bus once it serves; then accessibility is
        # switched on as a screen reader does, before any program starts.
        bound = Bound("the AT-SPI bus launcher to answer on the session bus")
        while not self._bus_call(bound, ["org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status",
                                         "string:IsEnabled"]):
            if bound.left() <= 0:
                raise bound.failure()
            time.sleep(0.05)
        for prop in ("IsEnabled", "ScreenReaderEnabled"):
            if not self._bus_call(Bound(f"{prop} to be set on the AT-SPI bus"),
                                  ["org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                                   f"string:{prop}", "variant:boolean:true"]):
                raise SessionError(f"cannot set {prop} on the AT-SPI bus")

    def _bus_call(self, bound, method_and_args):
        try:
            result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                     "/org/a11y/bus"] + method_and_args, env=self.child_env(),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    timeout=max(bound.left(), 0.1))
        except subprocess.TimeoutExpired:
            raise bound.failure("dbus-send got no answer") from None
        return result.returncode == 0

    # -- what runs on it -----------------------------------------------------

    def child_env(self, extra=None):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "QT_ACCESSIBILITY",
                     "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "SESSION_MANAGER"):
            env.pop(name, None)
        env.update(self.env)
        if extra:
            env.update(extra)
        return env

    def fresh_home(self, name):
        home = os.path.join(self.root, name)
        os.makedirs(home)
        return home

    def start_fake_backend(self, program, extra=(), name="fake-backend"):
        """The demo companies on 127.0.0.2 at a port of their own, `extra` its
        further options; its base address."""
        process = self.spawn(name, [program, "--demo", "--host", "127.0.0.2", "--port", "0", *extra],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.child_env())
        line = _read_line(process.stdout.fileno(), "fake-backend")
        base = line.rsplit(" ", 1)[-1].strip()
        if not base.startswith("http://"):
            raise SessionError("fake-backend: " + line)
        return base

    def start_program(self, name, argv, env, log_path):
        """A program on this desktop: the process and its output (standard
        output and error), which is also written to `log_path`."""
        process = self.spawn(name, argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, env=self.child_env(env))
        return process, Output(process.stdout, copy_to=log_path)

    def start_reader(self, app_name, interval):
        """The reader, in a process of its own: walks `app_name`'s tree every `interval` s."""
        here = os.path.dirname(os.path.abspath(__file__))
        process = self.spawn("reader",
                             [sys.executable, "-u", os.path.join(here, "atspi_reader.py"), app_name, str(interval)],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             env=self.child_env())
        return Reader(process)

    # -- stop ----------------------------------------------------------------

    def stop(self):
        self.stop_children()
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)


def exit_text(status):
    """How a child ended, in words."""
    if status is not None and status < 0:
        return "killed by " + signal.Signals(-status).name
    return f"exit status {status}"


def program_output(log):
    """A sanitizer's report in a program's output, or else its last lines."""
    with open(log, errors="replace") as f:
        lines = f.readlines()
    for i, line in enumerate(lines):
        if "ERROR: AddressSanitizer" in line or "runtime error:" in line:
            return f"--- the sanitizer's report ({log}):\n" + "".join(lines[i:i + 60])
    return f"--- the program's output ({log}), last lines:\n" + "".join(lines[-60:])


def report_failure(failure, process, log, output=None):
    """What a failed run prints: why, how the program ended and what it said
    (`output`, if given, is the program's output being copied to `log`)."""
    print(f"FAILED: {failure}", flush=True)
    if process is None:
        return
    if process.poll() is None:
        stop_process(process)
    else:
        print(f"the program's end: {exit_text(process.returncode)}")
    if output is not None:
        output.wait_closed(10)
    print(program_output(log), flush=True)


def _end_with_parent():
    """A child ends with this process, however it ends (a test's time-out kills it)."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def end_on_terminate():
    """SIGTERM ends this process through its clean-up, as an interrupt does."""
    def raise_exit(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, raise_exit)


def stop_process(process, grace=10):
    """Ends a child started here: SIGTERM, then SIGKILL after `grace` s."""
    if process.poll() is None:
        try:
            process.send_signal(signal.SIGTERM)
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        except ProcessLookupError:
            pass
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            try:
                stream.close()
            except OSError:
                pass


def wait_line(output, bound, test, start, alive):
    """The first line of `output` from `start` on that passes `test`, within
    `bound`; None once the output has ended or `alive()` says the program has."""
    while True:
        # The program's end is looked at every second; a line ends the wait at once.
        found = output.wait_for(test, start, until=bound.until(1.0))
        if found is not None:
            return found
        if output.closed or not alive():
            return None
        if bound.left() <= 0:
            raise bound.failure()


class Reader:
    """The harness's side of a reader process: its walks, as it reports them."""

    def __init__(self, process):
        self.process = process
        self.output = Output(process.stdout)

    def _now(self):
        """The index of the reader's next line and the number of its last whole walk."""
        lines = list(self.output.lines)
        for line in reversed(lines):
            number = _walk_number(line)
            if number is not None:
                return len(lines), number
        return len(lines), 0

    def walks(self):
        return self._now()[1]

    def _wait(self, bound, test, start, alive):
        found = wait_line(self.output, bound, test, start, alive)
        if found is None and alive():
            raise bound.failure("the reader ended:\n" + self.output.tail(40))
        return found

    def wait_found(self, alive):
        """Waits for the reader's first walk of the program, which `alive()` says still runs."""
        bound = Bound("the reader's first walk of the program")
        if self._wait(bound, lambda line: _walk_number(line) is not None, 0, alive) is None:
            raise bound.failure("the program ended before the reader found it")

    def wait_whole_walk(self, alive):
        """Waits until a walk that began after this call has ended, or the program has."""
        # The walk under way may have begun before: the one after it counts.
        start, last = self._now()
        target = last + 2
        bound = Bound(f"the reader's walk {target} to end (a whole walk begun after the wait began;"
                      f" walk {last} had ended)")
        self._wait(bound, lambda line: line == "gone" or (_walk_number(line) or 0) >= target, start, alive)

    def stop(self):
        """Ends the reader; its output, which must hold no failure of its own."""
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
                self.process.wait(NET_SECONDS)
            except (OSError, subprocess.TimeoutExpired):
                stop_process(self.process)
        stop_process(self.process)
        return self.process.returncode


def _walk_number(line):
    """The number of the walk a reader's line "walk <n> nodes ..." reports, or None."""
    parts = line.split(" ", 2)
    if len(parts) >= 2 and parts[0] == "walk" and parts[1].isdigit():
        return int(parts[1])
    return None
