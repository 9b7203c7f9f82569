"""Drives a program from outside through AT-SPI, as automation tools do.

Controls are found by their accessible name (and role) among the nodes shown;
buttons are pressed through their accessible action, fields are filled
through the editable-text interface. Every wait is for a state of the tree,
within the session's net.
"""

import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from desktop_session import NET_SECONDS, SessionError  # noqa: E402

Atspi.set_timeout(60000, 60000)


def _states(node):
    return node.get_state_set()


def _shown(node):
    try:
        return _states(node).contains(Atspi.StateType.SHOWING)
    except GLib.Error:
        return False


def _enabled(node):
    try:
        return _states(node).contains(Atspi.StateType.ENABLED)
    except GLib.Error:
        return False


class Driver:
    def __init__(self, app_name, alive):
        """`alive()` tells whether the program still runs: a wait ends when it does not."""
        self.app_name = app_name
        self.alive = alive
        self.app = None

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
        """Every node shown, with its role and name, parents before children."""
        app = self.application()
        if app is None:
            return []
        app.clear_cache()
        found = []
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
                    found.append((child, child.get_role_name(), child.get_name() or ""))
                except GLib.Error:
                    continue
                stack.append(child)
        return found

    def find(self, name, role=None, starts=False, enabled=None):
        """The first shown node so named (`name` may be a test of the name)."""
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
            return node
        return None

    def names(self):
        return [name for _, _, name in self.shown_nodes() if name]

    # -- waiting -------------------------------------------------------------

    def wait(self, what, test, seconds=NET_SECONDS):
        """The first non-empty answer of `test()`, asked until the net runs out."""
        deadline = time.monotonic() + seconds
        while True:
            if not self.alive():
                raise SessionError(f"the program ended while waiting for {what}")
            answer = test()
            if answer:
                return answer
            if time.monotonic() > deadline:
                raise SessionError(f"never came: {what}; shown: {self.names()}")
            time.sleep(0.05)

    def wait_for(self, name, role=None, starts=False, enabled=None):
        shown_name = (name.__doc__ or "a name that fits") if callable(name) else name
        what = f"{role or 'node'} \"{shown_name}\"" + (" (enabled)" if enabled else "")
        return self.wait(what, lambda: self.find(name, role, starts, enabled))

    def wait_gone(self, name, role=None, starts=False):
        self.wait(f"\"{name}\" to go", lambda: self.find(name, role, starts) is None)

    # -- acting --------------------------------------------------------------

    def press(self, node):
        """Presses a control through its accessible action "Press"."""
        try:
            names = [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]
        except GLib.Error as error:
            raise SessionError(f"\"{node.get_name()}\" has no action: {error.message}")
        for wanted in ("Press", "Toggle"):
            if wanted in names:
                Atspi.Action.do_action(node, names.index(wanted))
                return
        raise SessionError(f"\"{node.get_name()}\" cannot be pressed: {names}")

    def press_named(self, name, role=None, starts=False, nth=0):
        """Presses the `nth` shown control of that name once it is enabled."""
        def pick():
            found = [node for node, node_role, node_name in self.shown_nodes()
                     if (role is None or node_role == role)
                     and (node_name.startswith(name) if starts else node_name == name) and _enabled(node)]
            return found[nth] if len(found) > nth else None
        self.press(self.wait(f"{role or 'control'} \"{name}\" #{nth}", pick))

    def type_into(self, name, text, role="text"):
        """Puts `text` into a field through its editable-text interface."""
        node = self.wait_for(name, role, enabled=True)
        if not Atspi.EditableText.set_text_contents(node, text):
            raise SessionError(f"\"{name}\" took no text")

    def focus(self, name, role=None, keyboard=None):
        """Gives a control the keyboard focus through its component interface
        (the window first takes the display's keyboard through `keyboard`)."""
        node = self.wait_for(name, role, enabled=True)
        if keyboard is not None:
            keyboard.focus_window()
        Atspi.Component.grab_focus(node)
        self.wait(f"focus on \"{name}\"",
                  lambda: _states(node).contains(Atspi.StateType.FOCUSED))
        return node


class Keyboard:
    """Keys typed on the display (xdotool), as a person types them."""

    def __init__(self, env, window_title):
        self.env = env
        self.window_title = window_title

    def _xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                timeout=NET_SECONDS)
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
