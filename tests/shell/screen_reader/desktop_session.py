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

# How long a step may wait for what it waits on before the run gives up: a
# net against a hang, far above what a loaded two-core machine needs.
NET_SECONDS = 180


class SessionError(Exception):
    pass


def _read_line(stream, what, deadline):
    """The first line a child writes on `stream` (a pipe), within the net."""
    line = []
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        chunk = os.read(stream, 1)
        if not chunk:
            break
        if chunk == b"\n":
            return b"".join(line).decode()
        line.append(chunk)
    raise SessionError(f"{what} said nothing")


class Output:
    """The lines a child writes, collected on a thread, for a wait on one."""

    def __init__(self, stream):
        self.lines = []
        self._cond = threading.Condition()
        self._closed = False
        self._thread = threading.Thread(target=self._collect, args=(stream,), daemon=True)
        self._thread.start()

    def _collect(self, stream):
        for raw in iter(stream.readline, b""):
            text = raw.decode(errors="replace").rstrip("\n")
            with self._cond:
                self.lines.append(text)
                self._cond.notify_all()
        with self._cond:
            self._closed = True
            self._cond.notify_all()

    def wait_for(self, test, start=0, seconds=NET_SECONDS):
        """Index and text of the first line from `start` on that passes `test`."""
        deadline = time.monotonic() + seconds
        with self._cond:
            index = start
            while True:
                while index < len(self.lines):
                    if test(self.lines[index]):
                        return index, self.lines[index]
                    index += 1
                if self._closed:
                    return None
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(left)

    def text(self):
        with self._cond:
            return "\n".join(self.lines)


class DesktopSession:
    """Xvfb, a D-Bus session and the AT-SPI bus with accessibility on."""

    def __init__(self, keep=False):
        self.root = tempfile.mkdtemp(prefix="vx-screen-reader-")
        self.keep = keep
        self._children = []  # (name, Popen), stopped in reverse order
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

    def spawn(self, name, argv, **kwargs):
        """A child of the session, ended with it."""
        process = subprocess.Popen(argv, preexec_fn=_end_with_parent, **kwargs)
        self._children.append((name, process))
        return process

    def _start_display(self):
        read_end, write_end = os.pipe()
        self.spawn("Xvfb",
                   ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                    "-noreset"],
                   pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            number = _read_line(read_end, "Xvfb", time.monotonic() + NET_SECONDS)
        finally:
            os.close(read_end)
        self.env["DISPLAY"] = ":" + number.strip()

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
            address = _read_line(read_end, "dbus-daemon", time.monotonic() + NET_SECONDS)
        finally:
            os.close(read_end)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address.strip()

    def _start_accessibility_bus(self):
        launcher = shutil.which("at-spi-bus-launcher") or "/usr/libexec/at-spi-bus-launcher"
        self.spawn("at-spi-bus-launcher", [launcher, "--launch-immediately"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.child_env())
        # The launcher owns org.a11y.Bus once it serves; then accessibility is
        # switched on as a screen reader does, before any program starts.
        deadline = time.monotonic() + NET_SECONDS
        while not self._bus_call(["org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status",
                                  "string:IsEnabled"]):
            if time.monotonic() > deadline:
                raise SessionError("the AT-SPI bus launcher never answered")
            time.sleep(0.05)
        for prop in ("IsEnabled", "ScreenReaderEnabled"):
            if not self._bus_call(["org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                                   f"string:{prop}", "variant:boolean:true"]):
                raise SessionError(f"cannot set {prop} on the AT-SPI bus")

    def _bus_call(self, method_and_args):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus"]
                                + method_and_args, env=self.child_env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=NET_SECONDS)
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

    def start_fake_backend(self, program):
        """The demo companies on 127.0.0.2 at a port of their own; its base address."""
        process = self.spawn("fake-backend", [program, "--demo", "--host", "127.0.0.2", "--port", "0"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.child_env())
        line = _read_line(process.stdout.fileno(), "fake-backend", time.monotonic() + NET_SECONDS)
        base = line.rsplit(" ", 1)[-1].strip()
        if not base.startswith("http://"):
            raise SessionError("fake-backend: " + line)
        return base

    def start_program(self, name, argv, env, log_path):
        """A program on this desktop; its output goes to `log_path`."""
        log = open(log_path, "wb")
        process = self.spawn(name, argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                             env=self.child_env(env))
        log.close()
        return process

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
        for _, process in reversed(self._children):
            stop_process(process)
        self._children = []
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


def report_failure(failure, process, log):
    """What a failed run prints: why, how the program ended and what it said."""
    print(f"FAILED: {failure}")
    if process is None:
        return
    if process.poll() is None:
        stop_process(process)
    else:
        print(f"the program's end: {exit_text(process.returncode)}")
    print(program_output(log))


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


class Reader:
    """The harness's side of a reader process: its walks, as it reports them."""

    def __init__(self, process):
        self.process = process
        self.output = Output(process.stdout)

    def walks(self):
        return sum(1 for line in list(self.output.lines) if line.startswith("walk "))

    def wait_found(self, alive):
        """Waits for the reader's first walk of the program, which `alive()` says still runs."""
        deadline = time.monotonic() + NET_SECONDS
        while self.output.wait_for(lambda line: line.startswith("walk "), seconds=0.2) is None:
            if not alive():
                raise SessionError("the program ended before the reader found it")
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise SessionError("the reader never walked the program's tree:\n" + self.output.text())

    def wait_whole_walk(self, alive):
        """Waits until a walk that began after this call has ended."""
        # The walk under way may have begun before: the one after it counts.
        target = self.walks() + 2
        deadline = time.monotonic() + NET_SECONDS
        while self.walks() < target:
            if not alive():
                return
            if self.process.poll() is not None:
                raise SessionError("the reader ended:\n" + self.output.text()[-4000:])
            if time.monotonic() > deadline:
                raise SessionError("the reader walked no more")
            time.sleep(0.02)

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
