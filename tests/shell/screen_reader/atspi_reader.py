"""A screen reader's reading of one program over AT-SPI, in a process of its own.

    atspi_reader.py <application name> <interval in seconds>

Walks the program's whole accessibility tree (role, name and state of every
node, and its children) again and again, one walk starting `interval` after
the last began, as screen readers and automation tools poll it, and listens
to the events a reader listens to (focus, state, children, names), reading
the object each names. Nothing is cached on the reader's side: every read is
a call into the program. After each whole walk it writes one line:

    walk <n> nodes <count> windows <title>|<title>|...

A node that goes while it is read (a page replaced under the walk) is what a
reader meets all the time and is passed over. Ends when its input closes, or
with "gone" once the program has left the bus after it was found.
"""

import sys
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# A program under the sanitizers on a loaded machine answers slowly; a
# reader's own time-out (0.8 s by default) would count that as a failure.
Atspi.set_timeout(60000, 60000)

READ_EVENTS = (
    "focus:",
    "object:state-changed:",
    "object:children-changed:",
    "object:property-change:accessible-name",
    "object:property-change:accessible-parent",
    "object:visible-data-changed",
    "window:activate",
    "window:create",
)


def find_application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        try:
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        except GLib.Error:
            continue
    return None


def walk(app):
    """Reads every node below `app`, depth first, each child asked for just
    before it is read (as a reader's recursive walk does): the count of nodes
    read and the windows' titles."""
    app.clear_cache()
    count = 0
    titles = []

    def read(node, depth):
        nonlocal count
        try:
            node.get_role()
            name = node.get_name()
            node.get_state_set()
            children = node.get_child_count()
        except GLib.Error:
            return  # gone while it was read
        count += 1
        if depth == 1:
            titles.append(name)
        for i in range(children):
            try:
                child = node.get_child_at_index(i)
            except GLib.Error:
                continue
            if child is not None:
                read(child, depth + 1)

    read(app, 0)
    return count, titles


def on_event(event):
    source = event.source
    if source is None:
        return
    try:
        source.get_role()
        source.get_name()
        source.get_state_set()
        parent = source.get_parent()
        if parent is not None:
            parent.get_name()
    except GLib.Error:
        pass


def main():
    name, interval = sys.argv[1], float(sys.argv[2])
    listener = Atspi.EventListener.new(on_event)
    for kind in READ_EVENTS:
        listener.register(kind)

    stop = threading.Event()

    def watch_input():
        sys.stdin.read()
        stop.set()

    threading.Thread(target=watch_input, daemon=True).start()

    context = GLib.MainContext.default()
    app = None
    walks = 0
    while not stop.is_set():
        began = time.monotonic()
        while context.pending():
            context.iteration(False)
        if app is None:
            app = find_application(name)
            if app is not None:
                app.set_cache_mask(Atspi.Cache.NONE)
                print("found", flush=True)
        else:
            try:
                app.get_role()
            except GLib.Error:
                print("gone", flush=True)
                return
            count, titles = walk(app)
            walks += 1
            print(f"walk {walks} nodes {count} windows {'|'.join(titles)}", flush=True)
        while not stop.is_set():
            left = interval - (time.monotonic() - began)
            if left <= 0:
                break
            # Events are read between walks, as they come.
            if context.pending():
                context.iteration(False)
            else:
                time.sleep(min(left, 0.01))


if __name__ == "__main__":
    main()
