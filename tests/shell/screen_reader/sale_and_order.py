"""A sale at the till and an order in the order area, driven from outside over
AT-SPI while a screen reader in another process walks the whole tree.

    sale_and_order.py --program <vextoradesktop> --fake-backend <fake-backend>
                      [--interval 0.2] [--budget 1500] [--keep]

The program runs on the xcb platform of a private X display, with a private
D-Bus session and the AT-SPI bus (accessibility on, as a screen reader turns
it on), against the fake back end's demo companies, in a fresh home. The
sale goes from the launcher through the login, the search, two products in
the cart, "Pagar" (pressed through the button's accessible action), the
checkout, the payment, the confirmation and a new sale; the order goes from
the order area's login through the customer, two products, a line added on
the order screen and the save, to the dashboard. A third start closes the
till: the close posted, its answer held by a back end of its own, the window
closed as at the end of a session; under the quit's cover the reader sets a
text into "Total efectivo en caja", which must reach nothing. After every step, once the
screen shows what the step leads to, the reader walks the whole tree again
before the next step. The run fails when the program ends on its own (a
crash, a sanitizer's report), a step's screen never comes, or the reader
fails; the failure names the step, what it waited for and how long. No wait
lasts past the budget (seconds from the start), which is below the test's
time-out. Exit status 0 when the run passed.
"""

import argparse
import os
import signal
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_session import (Bound, DesktopSession, SessionError, end_on_terminate, exit_text,  # noqa: E402
                             report_failure, set_run_budget, stop_process, wait_line)

APP = "vextoradesktop"
WINDOW = "Vextora Desktop"


class ProgramRun:
    """One start of the program on the session, with a reader walking it."""

    def __init__(self, session, args, backend, name, began):
        self.session = session
        self.name = name
        self.began = began
        self.log = os.path.join(session.root, name + ".log")
        config = os.path.join(session.root, name + ".env")
        with open(config, "w") as f:
            for key in ("BASE_URL", "BASE_URL_DESKTOP", "BASE_URL_RPT", "BASE_URL_RPT_DESKTOP"):
                f.write(f"{key}={backend}\n")
        origin = backend.split("/RestVextoraServices")[0]
        env = {
            "HOME": session.fresh_home(name),
            "QT_QPA_PLATFORM": "xcb",
            "VEXTORA_CONFIG_FILE": config,
            "VEXTORA_DEFAULT_BACKEND_HOST": origin,
            "VEXTORA_COMPANY_FALLBACK_HOST": origin,
            # Tickets go to a loopback address where nothing listens: the
            # print fails at once and the sale goes on with its notice.
            "VEXTORA_DEFAULT_PRINTER_HOST": "127.0.0.3",
            "VEXTORA_PRINTERS_BACKEND": "fake",
            "ASAN_OPTIONS": "detect_leaks=0",
        }
        env.update(item.split("=", 1) for item in args.env)
        self.process, self.output = session.start_program(name, [args.program], env, self.log)
        self.reader = session.start_reader(APP, args.interval)
        from atspi_driver import Driver, Keyboard  # after the session's environment is set
        self.ui = Driver(APP, self.alive)
        self.keys = Keyboard(session.child_env(), WINDOW)

    def alive(self):
        return self.process.poll() is None

    def step(self, what, act, arrived):
        """Acts, waits for the screen the act leads to, then for a whole walk of it.
        A failure names the step and how long it had run."""
        began = time.monotonic()
        sys.stderr.write(f"[{self.name}, {began - self.began:.0f} s] {what}\n")
        try:
            if act is not None:
                act()
            if arrived is not None:
                arrived()
            self.reader.wait_whole_walk(self.alive)
            if not self.alive():
                raise SessionError("the program ended")
        except Exception as failure:  # a call's own error (a time-out of AT-SPI) names the step too
            why = failure if isinstance(failure, SessionError) else f"{type(failure).__name__}: {failure}"
            raise SessionError(f"{self.name}, step \"{what}\" (after {time.monotonic() - began:.1f} s of the step,"
                               f" {time.monotonic() - self.began:.0f} s of the run): {why}") from failure

    def wait_said(self, what, test):
        """The first line of the program's output that passes `test`."""
        bound = Bound(f"the program to say {what}")
        found = wait_line(self.output, bound, test, 0, self.alive)
        if found is None:
            raise bound.failure("the program ended")
        return found

    def end(self):
        """Stops the program, which must still be running; the reader must not have failed."""
        crashed = not self.alive()
        stop_process(self.process)
        reader_status = self.reader.stop()
        if crashed:
            raise SessionError(f"the program ended on its own ({exit_text(self.process.returncode)})")
        if reader_status != 0:
            raise SessionError("the reader failed:\n" + self.reader.output.text()[-4000:])
        return self.reader.walks()


def add_from_search(run, product):
    ui = run.ui
    # Looked up by its name, as a cashier does: the search's first page was
    # read when the shell was built, maybe before the catalogue came.
    run.step(f"search for {product}", lambda: ui.type_into("Busca tu producto ...", product),
             lambda: ui.wait_for(product, "push button"))
    run.step(f"detail of {product}", lambda: ui.press_named(product, "push button"),
             lambda: ui.wait_for("Agregar al carrito", "push button"))
    # The detail's cart badge stays; the notice that says so goes after a few seconds.
    run.step("into the cart", lambda: ui.press_named("Agregar al carrito", "push button"),
             lambda: ui.wait_for("1", "label"))


def catalogue_stored(run):
    """Waits until the login's first synchronisation has stored the catalogue,
    which comes after the shell: a search run before finds nothing."""
    _, line = run.wait_said("that its synchronisation has ended",
                            lambda line: "[SYNC SERVICE] Sincronización COMPLETA" in line
                            or "[SYNC SERVICE] Sincronización INCOMPLETA" in line)
    if "INCOMPLETA" in line:
        raise SessionError("the synchronisation after the login stored no catalogue:\n"
                           + "\n".join(line for line in run.output.lines if "[SYNC SERVICE]" in line))


def till_login(run):
    ui = run.ui
    run.step("launcher", None,
             lambda: (run.reader.wait_found(run.alive), ui.wait_for("Puntos de venta", "push button")))
    # The window has the keyboard, as a cashier's has.
    run.step("till welcome", lambda: (run.keys.focus_window(), ui.press_named("Puntos de venta", "push button")),
             lambda: ui.wait_for("Conectar !", "push button"))
    run.step("login page", lambda: ui.press_named("Conectar !", "push button"),
             lambda: ui.wait_for("Id o Correo electrónico", "text"))
    run.step("credentials", lambda: (ui.type_into("Id o Correo electrónico", "cajero"),
                                     ui.type_into("Clave de acceso", "123456", "password text")), None)
    run.step("login and data loading", lambda: ui.press_named("Ingresar", "push button"),
             lambda: (ui.wait_for("Buscar", "push button"), catalogue_stored(run)))


def sale(run):
    ui = run.ui
    till_login(run)
    run.step("search tab", lambda: ui.press_named("Buscar", "push button"),
             lambda: ui.wait_for("Busca tu producto ...", "text", enabled=True))
    # From the search, two products into the cart on their detail pages: back
    # to the search after the first, to the cart from the second.
    add_from_search(run, "Leche descremada económico")
    run.step("back to the search", lambda: ui.press_named("Volver", "push button"),
             lambda: ui.wait_for("Filtros", "push button"))
    add_from_search(run, "Yogur de fresa económico")
    # The detail's own cart button: back to the shell, on the cart's tab.
    run.step("cart from the detail", lambda: ui.press_named("Carrito", "push button"),
             lambda: ui.wait_for("Pagar", "push button", enabled=True))
    run.step("Pagar", lambda: ui.press_named("Pagar", "push button"),
             lambda: ui.wait_for("Proceder al pago", "push button"))
    run.step("to the payment", lambda: ui.press_named("Proceder al pago", "push button"),
             lambda: ui.wait_for("Valor efectivo", "text"))
    run.step("cash typed", lambda: ui.type_into("Valor efectivo", "10"),
             lambda: ui.wait_for("Total a pagar $", "push button", starts=True, enabled=True))
    run.step("paid", lambda: ui.press_named("Total a pagar $", "push button", starts=True),
             lambda: ui.wait_for("Regresar al carrito", "push button"))
    run.step("new sale", lambda: ui.press_named("Regresar al carrito", "push button"),
             lambda: ui.wait_for("No hay productos en el carrito"))


def close_under_the_cover(run):
    """The cash close posted, its answer held, and the window closed (SIGTERM,
    as at the end of a session): the quit waits for the answer under its
    cover. The reader's text into the disabled "Total efectivo en caja"
    reaches nothing, through the field it found before the cover (which is
    gone for a reader) or through the one it finds under it."""
    from atspi_driver import Atspi, GLib  # after the session's environment is set
    ui = run.ui
    field = "Total efectivo en caja"
    till_login(run)
    run.step("cash close", lambda: ui.press_named("Cerrar caja", "push button"),
             lambda: ui.wait_for(field, "text", enabled=True))
    run.step("cash counted", lambda: ui.type_into(field, "100"), None)
    found_before = ui.find(field, "text")
    run.step("close posted", lambda: ui.press_named("Procesar", "push button"),
             lambda: run.wait_said("that the close is posted", lambda line: "[CIERRE] Se envía el cierre" in line))
    run.step("window closed, the quit waits under its cover", lambda: run.process.send_signal(signal.SIGTERM),
             lambda: (run.wait_said("that the quit waits", lambda line: "se espera la respuesta del servidor" in line),
                      ui.wait_for("Terminando un envío al servidor...")))

    def set_text_under_the_cover():
        for node in (found_before, ui.find(field, "text")):
            if node is None:
                continue
            try:
                Atspi.EditableText.set_text_contents(node, "50")
            except GLib.Error:
                pass  # refused: the reader's field is gone
        now = ui.find(field, "text")
        if now is None:
            raise SessionError(f"\"{field}\" is no longer shown to the reader under the cover")
        try:
            text = Atspi.Text.get_text(now, 0, -1)
        except GLib.Error as error:
            raise SessionError(f"\"{field}\" cannot be read under the cover: {error.message}") from None
        if text != "100":
            raise SessionError(f"a reader's text reached \"{field}\" under the quit's cover: it reads {text!r}")
    run.step("a reader's text under the cover", set_text_under_the_cover, None)


def order(run):
    ui, keys = run.ui, run.keys
    run.step("launcher", None,
             lambda: (run.reader.wait_found(run.alive), ui.wait_for("Ordenes de pedidos", "push button")))
    run.step("order login", lambda: (keys.focus_window(), ui.press_named("Ordenes de pedidos", "push button")),
             lambda: ui.wait_for("Login o ID", "text"))
    # The order area's fields are typed into, as a salesperson types. The keys
    # come from the display and the focus through AT-SPI: the next act waits
    # until the field holds what was typed.
    def credentials():
        for name, role, text in (("Login o ID", "text", "vendedor"), ("Clave de acceso", "password text", "123456")):
            field = ui.focus(name, role, keys)
            keys.type(text)
            ui.wait_typed(field, name, text, secret=role == "password text")
    run.step("credentials", credentials, None)
    run.step("dashboard", lambda: ui.press_named("INGRESAR", "push button"),
             lambda: ui.wait_for("Productos", "page tab"))
    run.step("products tab", lambda: ui.press_named("Productos", "page tab"),
             lambda: ui.wait_for("Buscar por nombre o NUI", "text"))
    run.step("customer search", lambda: (ui.focus("Buscar por nombre o NUI", "text", keys), keys.type("Juan")),
             lambda: ui.wait_for("Juan Pérez"))
    run.step("customer chosen", lambda: (ui.focus("Juan Pérez", None, keys), keys.key("Return")),
             lambda: ui.wait_for("Agregar a la orden", "push button"))
    # Two rows of the list into the order; the order screen shows both.
    for nth in (0, 3):
        run.step(f"row {nth} into the order",
                 lambda n=nth: ui.press_named("Agregar a la orden", "push button", nth=n), None)
    run.step("order screen", lambda: ui.press_named("Ver orden", "push button"),
             lambda: ui.wait_for("Productos en la Orden (2)"))
    run.step("one more of a line", lambda: ui.press_named("Agregar uno", "push button"),
             lambda: ui.wait_for(lambda name: name.startswith("Precio: $") and " x 2.0 = " in name))
    run.step("saved", lambda: ui.press_named("Guardar Orden", "push button"),
             lambda: ui.wait_for("Busque y seleccione un cliente"))
    run.step("dashboard with the order", lambda: ui.press_named("Órdenes", "page tab"),
             lambda: ui.wait_for("Recientes (1)"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--fake-backend", required=True)
    parser.add_argument("--interval", type=float, default=0.2)
    parser.add_argument("--budget", type=float, default=1500,
                        help="seconds from the start that no wait lasts past (below the test's time-out)")
    parser.add_argument("--keep", action="store_true", help="keep the session's folder (logs, homes)")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="one more environment variable of the program (QT_LOGGING_RULES=...)")
    args = parser.parse_args()
    end_on_terminate()

    began = time.monotonic()
    set_run_budget(args.budget)
    session = DesktopSession(keep=args.keep)
    run = None
    try:
        session.start()
        os.environ.update(session.env)  # this process reads and drives over the session's buses
        backend = session.start_fake_backend(args.fake_backend)
        walks = 0
        # The close's answer held past the run's end.
        holding = session.start_fake_backend(args.fake_backend, ["--held-close-ms", "3600000"],
                                             "fake-backend-held")
        for name, scenario, at in (("sale", sale, backend), ("order", order, backend),
                                   ("close", close_under_the_cover, holding)):
            run = ProgramRun(session, args, at, name, began)
            scenario(run)
            walks += run.end()
            run = None
        print(f"passed: a sale, an order and a close under the quit's cover, {walks} whole walks by the reader, "
              f"{time.monotonic() - began:.0f} s")
        return 0
    except SessionError as failure:
        report_failure(failure, run.process if run else None, run.log if run else None,
                       run.output if run else None)
        if run is not None:
            print("--- the reader's last lines:")
            print(run.reader.output.tail(10), flush=True)
        return 1
    finally:
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
