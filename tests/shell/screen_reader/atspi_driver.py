"""Drives a program from outside through AT-SPI, as automation tools do.

Controls are found by their accessible name (and role) among the nodes shown;
buttons are pressed through their accessible action, fields are filled
through the editable-text interface. Every wait is for a state of the tree,
looked at again after each change the program reports, within the session's
net.
"""

import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from desktop_session import NET_SECONDS, Bound, SessionError  # noqa: E402

Atspi.set_timeout(60000, 60000)

# A wait looks at the tree again after each change the program reports (one
# of these events), and at least once a second without one.
CHANGE_EVENTS = (
    "object:children-changed:",
    "object:state-changed:",
    "object:property-change:accessible-name",
    "object:text-changed:",
)
LOOK_AGAIN_SECONDS = 1.0


def _states(node):
    return node.get_state_set()


def _has_state(node, state):
    try:
        return _states(node).contains(state)
    except GLib.Error:
        return False


def _shown(node):
    return _has_state(node, Atspi.StateType.SHOWING)


def _enabled(node):
    return _has_state(node, Atspi.StateType.ENABLED)


class Driver:
    def __init__(self, app_name, alive):
        """`alive()` tells whether the program still runs: a wait ends when it does not."""
        self.app_name = app_name
        self.alive = alive
        self.app = None
        self._changed = False
        self._listener = Atspi.EventListener.new(self._on_change)
        for kind in CHANGE_EVENTS:
            self._listener.register(kind)

    def _on_change(self, event):
        self._changed = True

    # -- finding -------------------------------------------------------------

    def application(self):
        if self.app is not None:
            try:
                self.app.get_role()
                return self.app
            except GLib.Error:
                self.app = None
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            try:
                app = desktop.get_child_at_index(i)
                if app is not None and app.get_name() == self.app_name:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    self.app = app
                    return app
            except GLib.Error:
                continue
        return None

    def shown_nodes(self):
        """Every node shown, with its role and name, parents before children
        (read as they are asked for: a search that stops early reads less)."""
        app = self.application()
        if app is None:
            return
        app.clear_cache()
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                count = node.get_child_count()
                children = [node.get_child_at_index(i) for i in range(count)]
            except GLib.Error:
                continue
            for child in reversed(children):
                if child is None or not _shown(child):
                    continue
                try:
                    read = (child, child.get_role_name(), child.get_name() or "")
                except GLib.Error:
                    continue
                yield read
                stack.append(child)

    def find_all(self, name, role=None, starts=False, enabled=None, count=None):
        """The shown nodes so named (`name` may be a test of the name), the first `count` of them."""
        found = []
        for node, node_role, node_name in self.shown_nodes():
            if role is not None and node_role != role:
                continue
            if callable(name):
                if not name(node_name):
                    continue
            elif not (node_name.startswith(name) if starts else node_name == name):
                continue
            if enabled is not None and _enabled(node) != enabled:
                continue
            found.append(node)
            if count is not None and len(found) >= count:
                break
        return found

    def find(self, name, role=None, starts=False, enabled=None):
        """The first shown node so named (`name` may be a test of the name)."""
        found = self.find_all(name, role, starts, enabled, count=1)
        return found[0] if found else None

    def names(self):
        return [name for _, _, name in self.shown_nodes() if name]

    # -- waiting -------------------------------------------------------------

    def wait(self, what, test, seconds=NET_SECONDS):
        """The first non-empty answer of `test()`, asked again after each change
        of the tree until the net runs out."""
        bound = Bound(what, seconds)
        while True:
            if not self.alive():
                raise bound.failure("the program ended")
            self._changed = False
            answer = test()
            if answer:
                return answer
            if bound.left() <= 0:
                raise bound.failure(f"{bound.ran_out()}; shown: {self.names()}")
            self._until_change(bound.until(LOOK_AGAIN_SECONDS))

    def _until_change(self, until):
        """Returns once the program has reported a change since the last look, or at `until`."""
        context = GLib.MainContext.default()
        over = []
        source = GLib.timeout_add(max(1, int((until - time.monotonic()) * 1000)), lambda: over.append(True))
        try:
            while not self._changed and not over:
                context.iteration(True)
        finally:
            if not over:
                GLib.source_remove(source)

    def wait_for(self, name, role=None, starts=False, enabled=None):
        shown_name = (name.__doc__ or "a name that fits") if callable(name) else name
        what = f"{role or 'node'} \"{shown_name}\"" + (" (enabled)" if enabled else "")
        return self.wait(what, lambda: self.find(name, role, starts, enabled))

    def wait_gone(self, name, role=None, starts=False):
        self.wait(f"\"{name}\" to go", lambda: self.find(name, role, starts) is None)

    def wait_typed(self, node, name, text, secret=False):
        """Waits until the field holds `text` (a secret one: as many characters)."""
        def holds():
            try:
                if secret:
                    return Atspi.Text.get_character_count(node) == len(text)
                return Atspi.Text.get_text(node, 0, -1) == text
            except GLib.Error:
                return False
        self.wait(f"\"{name}\" to hold " + (f"{len(text)} characters" if secret else f"\"{text}\""), holds)

    # -- acting --------------------------------------------------------------

    def press(self, node):
        """Presses a control through its accessible action "Press"."""
        try:
            label = node.get_name()
            names = [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]
            for wanted in ("Press", "Toggle"):
                if wanted in names:
                    Atspi.Action.do_action(node, names.index(wanted))
                    return
        except GLib.Error as error:
            raise SessionError(f"a control could not be pressed: {error.message}") from None
        raise SessionError(f"\"{label}\" cannot be pressed: {names}")

    def press_named(self, name, role=None, starts=False, nth=0):
        """Presses the `nth` shown control of that name once it is enabled."""
        def pick():
            found = self.find_all(name, role, starts, enabled=True, count=nth + 1)
            return found[nth] if len(found) > nth else None
        self.press(self.wait(f"{role or 'control'} \"{name}\" #{nth} (enabled)", pick))

    def type_into(self, name, text, role="text"):
        """Puts `text` into a field through its editable-text interface."""
        node = self.wait_for(name, role, enabled=True)
        try:
            took = Atspi.EditableText.set_text_contents(node, text)
        except GLib.Error as error:
            raise SessionError(f"\"{name}\" took no text: {error.message}") from None
        if not took:
            raise SessionError(f"\"{name}\" took no text")

    def focus(self, name, role=None, keyboard=None):
        """Gives a control the keyboard focus through its component interface
        (the window first takes the display's keyboard through `keyboard`)."""
        node = self.wait_for(name, role, enabled=True)
        if keyboard is not None:
            keyboard.focus_window()
        try:
            Atspi.Component.grab_focus(node)
        except GLib.Error as error:
            raise SessionError(f"\"{name}\" took no focus: {error.message}") from None
        self.wait(f"focus on \"{name}\"", lambda: _has_state(node, Atspi.StateType.FOCUSED))
        return node


class Keyboard:
    """Keys typed on the display (xdotool), as a person types them."""

    def __init__(self, env, window_title):
        self.env = env
        self.window_title = window_title

    def _xdotool(self, *args):
        bound = Bound(f"xdotool {' '.join(args)}")
        try:
            result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                    timeout=max(bound.left(), 0.1))
        except subprocess.TimeoutExpired:
            raise bound.failure("it did not end") from None
        if result.returncode != 0:
            raise SessionError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def focus_window(self):
        windows = self._xdotool("search", "--name", self.window_title).split()
        if not windows:
            raise SessionError(f"no window named {self.window_title}")
        self._xdotool("windowfocus", "--sync", windows[0])

    def type(self, text):
        self.focus_window()
        self._xdotool("type", "--delay", "15", text)

    def key(self, name):
        self.focus_window()
        self._xdotool("key", name)
