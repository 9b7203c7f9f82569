"""The Windows program under Wine, driven from outside as a user drives it.

    program_under_wine.py --dist <folder of vextoradesktop.exe> --installer <setup.exe>
                          --fake-backend <fake-backend> --end-session <end_session.exe>
                          --prefix <wine prefix> --wine <wine64> --wineserver <wineserver>
                          --out <folder> [--budget 570] [--only NAME,...] [--list]

Run beside a private CUPS scheduler (with_private_cupsd: CUPS_SERVER and
VX_CUPS_CAPTURE_DIR), whose default queue "vx_receipt" Wine's spooler shows as
the default Windows printer. The program runs on a private X display with the
production configuration, pointed by its settings (VEXTORA_CONFIG_FILE,
VEXTORA_*) at the fake back end on a loopback address of its own. Keys and
clicks go through the X display; what the program shows is read from the
display (its window, the pixels of its screens) and from its log (standard
error), where the program writes every notice it shows the user. Each
scenario starts from a prefix without the program's data. A failure names the
scenario and the step, what it waited for and how long, and keeps a
screenshot (its path is printed). No wait lasts past the budget (seconds from
the start). Exit status 0 when every scenario passed.
"""

import argparse
import contextlib
import hashlib
import http.server
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import threading
import time
import unicodedata

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import wine_desktop  # noqa: E402
from wine_desktop import Bound, SessionError, exit_text, stop_process, wait_line, windows_path  # noqa: E402
from desktop_session import end_on_terminate, set_run_budget  # noqa: E402

TITLE = "Vextora Desktop v1.0.2 (11)"
NOTICE_TITLE = "Vextora Desktop"
BACKEND_HOST = "127.0.0.4"
HELD_BACKEND_HOST = "127.0.0.5"  # answers a sale's post only after HELD_ANSWER_MS
HELD_ANSWER_MS = 10000
STARTUP_RUNS = 3
PRINTER = "vx_receipt"
OTHER_PRINTER = "vx_office"
SALE_POST = "POST /Cxcp25/saveRegistro"
ORDER_POST = "POST /Cxcp30/saveRegistro"
SELLER = ("vendedor", "123456")  # the fake back end's seller
CUSTOMER = "Juan"  # finds one customer of the demo company, "Juan Pérez"
ORDER_PRODUCT = "Agua mineral pequeño"  # the first product of the order area's list
TICKET_TITLE = "Vextora Ticket POS"
INSTALLED = "C:\\Program Files\\Vextora Desktop"
INSTALLED_PROGRAM = INSTALLED + "\\vextoradesktop.exe"
INSTALLED_UNINSTALLER = INSTALLED + "\\uninstall.exe"
# The uninstaller run in place, so that its status is its own (an NSIS
# uninstaller started without "_?=" runs a copy of itself and ends at once
# with 0); the folder goes unquoted, as NSIS wants it.
UNINSTALL_IN_PLACE = f'"{INSTALLED_UNINSTALLER}" /S _?={INSTALLED}'
NEW_VERSION_NAME = ".nueva-version"  # where the installer writes the new version
NEW_VERSION_FOLDER = INSTALLED + "\\" + NEW_VERSION_NAME
UPDATE_DIALOG = "^Actualizaci.+n disponible$"  # its "ó" as the X display has it
BUSY_INSTALLING = ("Otra instalación o desinstalación de Vextora Desktop está en curso: espere a que termine y "
                   "vuelva a instalar. No se cambió nada.")
BUSY_UNINSTALLING = ("Otra instalación o desinstalación de Vextora Desktop está en curso: espere a que termine y "
                     "vuelva a desinstalar. No se cambió nada.")
SHORTCUT = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Vextora Desktop.lnk"
# The sale's ticket, line by line (ticket_lines), each line a regular
# expression: the demo company's store, the product the sale takes (the first
# found for "Leche descremada": 0.95, no tax), its total, the 10 paid in cash,
# the change and the cashier.
SALE_TICKET = (
    r"Tienda Demo",
    r"Comercial Demo S\.A\.",
    r"Leche descremada pequeño",
    r"1\.0 X \$0\.95 +\$0\.95",
    r"TOTAL: +\$0\.95",
    r"Efectivo : 10\.00",
    r"Su pago: +\$10\.00",
    r"Cambio: +\$9\.05",
    r"Atendido por: cajero",
)


class Failure(Exception):
    pass


# What Wine's printer driver writes for a text job's characters: PostScript
# glyph names. A letter is its own name, an accented one the letter and its
# accent's name ("ntilde"); the others by name.
GLYPHS = {"space": " ", "hyphen": "-", "period": ".", "comma": ",", "colon": ":", "semicolon": ";", "dollar": "$",
          "slash": "/", "percent": "%", "parenleft": "(", "parenright": ")", "numbersign": "#", "ampersand": "&",
          "at": "@", "plus": "+", "equal": "=", "underscore": "_", "asterisk": "*", "quotesingle": "'",
          "quotedbl": '"', "exclam": "!", "question": "?", "exclamdown": "¡", "questiondown": "¿", "degree": "°",
          "zero": "0", "one": "1", "two": "2", "three": "3", "four": "4", "five": "5", "six": "6", "seven": "7",
          "eight": "8", "nine": "9"}
ACCENTS = {"acute": "\u0301", "grave": "\u0300", "tilde": "\u0303", "dieresis": "\u0308", "circumflex": "\u0302",
           "cedilla": "\u0327"}


def glyph_text(name):
    if name in GLYPHS:
        return GLYPHS[name]
    if len(name) == 1 and name.isascii() and name.isalpha():
        return name
    if name[:1].isascii() and name[:1].isalpha() and name[1:] in ACCENTS:
        return unicodedata.normalize("NFC", name[0] + ACCENTS[name[1:]])
    if re.fullmatch(r"uni[0-9A-F]{4}", name):
        return chr(int(name[3:], 16))
    raise Failure(f"the ticket draws a glyph the test cannot read: /{name}")


def ticket_lines(job):
    """The lines of text a ticket's print job draws, in order, empty ones left
    out. A text job reaches the queue as Wine's driver writes it, PostScript:
    each line starts with a move to its place ("X Y moveto") and draws its
    characters one by one ("/name glyphshow")."""
    lines, line = [], ""
    for command in job.decode("latin-1").splitlines():
        if re.fullmatch(r"-?\d+ -?\d+ moveto", command):
            lines.append(line)
            line = ""
        elif command.endswith(" glyphshow"):
            line += glyph_text(command[1:-len(" glyphshow")])
    lines.append(line)
    return [line.strip() for line in lines if line.strip()]


class ManifestServer:
    """Publishes an update manifest over HTTP on `host`, at a port of its own,
    while the block runs; its address."""

    def __init__(self, host, manifest):
        body = json.dumps(manifest).encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((host, 0), Handler)
        self.address = f"http://{host}:{self.server.server_address[1]}/updates/manifest.json"

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self.address

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


class Run:
    """One start of the program: its process, its output, its window."""

    def __init__(self, test, name, env=None, program=None, title=TITLE):
        self.test = test
        self.name = name
        self.title = title
        self.log = os.path.join(test.out, name + ".log")
        self.process, self.output = test.desktop.start_windows_program(
            # Settings of their own (another back end) are not written over by the default ones.
            name, [program or test.program], env if env and "VEXTORA_CONFIG_FILE" in env else
            dict(test.program_env(), **(env or {})), self.log)
        self.window = None
        self.place = None
        self.began = time.monotonic()

    def alive(self):
        return self.process.poll() is None

    def wait_window(self, seconds=120):
        self.window, self.place = self.test.desktop.wait_window(self.title, self.alive, seconds)
        return self.place

    def said(self, test, seconds=60, start=0, what=None):
        """The first line of the program's output from `start` on that passes `test` (a text or a function)."""
        check = (lambda line: test in line) if isinstance(test, str) else test
        bound = Bound(f"the program to say {what or repr(test)}", seconds)
        found = wait_line(self.output, bound, check, start, self.alive)
        if found is None:
            raise bound.failure(f"the program ended ({exit_text(self.process.returncode)})")
        return found

    def lines(self):
        return len(self.output.lines)

    def wait_end(self, seconds=60):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise SessionError(f"the program did not end within {seconds} s") from None

    def stop(self):
        stop_process(self.process)

TEAL = (0, 106, 106)  # the kit's primary buttons
PALE_TEAL = (180, 203, 202)  # a primary button that is off
# The order area's colours.
GREEN = (58, 106, 23)  # its primary buttons, the mark under the chosen tab
LIGHT_GREEN = (76, 175, 80)  # "Enviar", the round button to the order
BLUE = (33, 150, 243)  # "Ver", the badge of an order not sent ("PEND!")
FIELD = (250, 253, 246)  # an empty text field
CHOSEN = (242, 252, 234)  # the chosen customer's card
SCROLL_BAR = (186, 187, 185)  # a list's scroll bar
# The till's settings scrolled by 30 turns of the wheel from their top.
PRINTER_LIST = (612, 75)
SAVE_PRINTER = (550, 436)


class Screens:
    """The program's screens as a user sees and uses them: places in the
    window's content (logical pixels at 96 dpi, from its top-left corner) and
    colours that tell a screen is there."""

    def __init__(self, test, run):
        self.test = test
        self.run = run
        self.desktop = test.desktop

    def at(self, x, y):
        ox, oy = self.run.place[0], self.run.place[1]
        return ox + x, oy + y

    def focus(self):
        """The pointer over the window's content, where the keys go."""
        x, y = self.at(640, 5)
        self.desktop.move_pointer(x, y)

    def click(self, x, y):
        self.desktop.click(*self.at(x, y))

    def looks(self, probes, shot=None):
        shot = shot or self.desktop.grab()
        for x, y, colour in probes:
            seen = shot.pixel(*self.at(x, y))
            if any(abs(a - b) > 12 for a, b in zip(seen, colour)):
                return False
        return True

    def wait_looks(self, what, probes, seconds=60, again=None):
        """Waits until every probe (x, y, colour) shows its colour; `again()`,
        if given, is done again every few seconds meanwhile (a tap that a
        notice over the place took is tapped again, as a user does)."""
        bound = Bound(f"the screen to show {what}", seconds)
        next_try = time.monotonic() + 5
        while not self.looks(probes):
            if not self.run.alive():
                raise bound.failure(f"the program ended ({exit_text(self.run.process.returncode)})")
            if bound.left() <= 0:
                raise bound.failure()
            if again and time.monotonic() > next_try:
                again()
                next_try = time.monotonic() + 5
            time.sleep(0.2)

    def step(self, name, act, what, probes, seconds=60, again=False):
        self.test.step(name)
        if act:
            act()
        if probes:
            self.wait_looks(what, probes, seconds, act if again else None)

    # -- the screens -----------------------------------------------------------

    def wait_launcher(self):
        # The tiles' grey behind "Puntos de venta", and not a blank window.
        self.wait_looks("the launcher", [(947, 200, (245, 245, 245)), (330, 200, (245, 245, 245))], 120)
        shot = self.desktop.grab()
        if shot.colours(*self.at(0, 0), 1280, 720) < 8:
            raise SessionError("the launcher shows no drawing")

    def log_in(self, expect_home=True, wait_sync=True):
        self.step("the till's welcome", lambda: self.click(947, 318), "\"Conectar !\"", [(100, 581, TEAL)])
        self.step("the login page", lambda: self.click(640, 581), "the login's \"Ingresar\"",
                  [(300, 385, TEAL), (640, 216, (240, 240, 240))])
        self.test.step("credentials")
        self.click(640, 216)
        self.desktop.type("cajero")
        self.click(640, 276)
        self.desktop.type("123456")
        start = self.run.lines()
        if not expect_home:
            self.step("login", lambda: self.click(640, 385), None, None)
            return
        self.step("login and the first synchronisation", lambda: self.click(640, 385), "the till's home",
                  [(560, 600, TEAL)], 120)
        if wait_sync:
            self.wait_first_sync(start)

    def wait_first_sync(self, start):
        """The synchronisation that a login starts has stored the catalogue."""
        _, line = self.run.said(lambda l: "[SYNC SERVICE] Sincronización COMPLETA" in l
                                or "[SYNC SERVICE] Sincronización INCOMPLETA" in l, 120, start,
                                "that the synchronisation after the login has ended")
        if "INCOMPLETA" in line:
            raise SessionError("the synchronisation after the login stored no catalogue")

    def log_in_seller(self):
        """The order area's tile, its login with the seller's credentials, to
        its dashboard with the catalogue (customers, products) stored."""
        self.step("the order area's login", lambda: self.click(330, 318), "\"INGRESAR\"",
                  [(450, 507, GREEN), (830, 507, GREEN), (640, 343, FIELD), (640, 403, FIELD)])
        self.test.step("the seller's credentials")
        self.click(640, 343)
        self.desktop.type(SELLER[0])
        self.click(640, 403)
        self.desktop.type(SELLER[1])
        start = self.run.lines()
        self.step("login and the first synchronisation", lambda: self.click(640, 507), "the dashboard",
                  [(218, 657, GREEN), (640, 144, (240, 240, 240))], 120)
        self.wait_first_sync(start)

    def save_order(self):
        """A customer chosen, one product into the order, the order saved."""
        self.step("the products tab", lambda: self.click(640, 690), "the customer's search",
                  [(640, 657, GREEN), (640, 128, FIELD), (1232, 590, LIGHT_GREEN)], again=True)
        # The field's focus lists every customer (a long scroll bar) until the
        # typed name leaves only its one (a short list, a short bar).
        self.step("a customer searched", lambda: (self.click(640, 128), self.desktop.type(CUSTOMER)),
                  "the one customer found", [(1259, 180, SCROLL_BAR), (1259, 240, (255, 255, 255))], 30)
        self.step("the customer chosen", lambda: self.click(100, 180), "the customer's card and the products",
                  [(172, 170, GREEN), (400, 250, CHOSEN), (1238, 178, GREEN), (30, 390, (238, 238, 238)),
                   (1259, 390, SCROLL_BAR)], 30)
        start = self.run.lines()
        self.step("a product into the order", lambda: self.click(1238, 418), None, None)
        self.run.said(f"[Aviso] Orden: '{ORDER_PRODUCT}' agregado.", 30, start)
        self.step("the order", lambda: self.click(1232, 590), "\"Guardar Orden\"",
                  [(100, 679, GREEN), (330, 679, GREEN), (300, 310, GREEN)])
        start = self.run.lines()
        self.step("the order saved", lambda: self.click(213, 679), None, None)
        self.run.said("[Aviso] ✅ Orden guardada exitosamente!", 30, start)
        # The order's screen closes once the dashboard has read its list again.
        self.step("back at the products", None, "the customer's search",
                  [(640, 128, FIELD), (1232, 590, LIGHT_GREEN)], 30)

    def send_first_order(self):
        """The dashboard's first order, not sent yet: its "Enviar"."""
        self.step("the dashboard with the order", lambda: self.click(213, 690), "the order with \"Enviar\"",
                  [(218, 657, GREEN), (160, 253, BLUE), (1250, 297, LIGHT_GREEN)], again=True)
        start = self.run.lines()
        self.step("the order sent", lambda: self.click(1232, 297), None, None)
        return self.run.said(lambda l: l.startswith("[Aviso] "), 60, start, "a notice after \"Enviar\"")[1]

    def choose_printer(self, name):
        """The till's settings: the Windows printer `name`, saved."""
        self.step("the till's settings", lambda: self.click(1030, 693), "the settings",
                  [(1030, 658, TEAL)], again=True)
        self.test.step("the printer block")
        self.focus_content(640, 400)
        # To the top of the page, whatever its scroll was, then to the printer's block.
        self.desktop.xdotool("click", "--repeat", "60", "--delay", "10", "4")
        self.desktop.xdotool("click", "--repeat", "30", "--delay", "10", "5")
        time.sleep(1)
        if os.environ.get("VX_DEBUG_STOP") == "printer":
            raise SessionError("stopped here")
        self.test.step(f"the printer {name} chosen")
        self.click(*PRINTER_LIST)
        time.sleep(0.5)
        self.desktop.type(name)
        self.desktop.key("Return")
        time.sleep(0.5)
        start = self.run.lines()
        self.test.step("the printer saved")
        self.click(*SAVE_PRINTER)
        line = self.run.said(lambda l: l.startswith("[Aviso]"), 30, start, "a notice after the save")[1]
        if "Parámetros de impresora guardados" not in line:
            raise SessionError(f"the save said {line!r}")

    def close_window(self):
        """Alt+F4, as a user closes the window; the program must end with 0."""
        self.test.step("the window closed (Alt+F4)")
        self.focus()
        self.desktop.key("alt+F4")
        code = self.run.wait_end(60)
        if code != 0:
            raise SessionError(f"the program ended with {exit_text(code)} after its window was closed")

    def reprint_first_sale(self):
        """The print button of the first sale in the till's sales list, the
        list read again first ("Actualizar": it is read when the till opens)."""
        self.click(1202, 36)
        time.sleep(2)
        self.click(1236, 162)

    def focus_content(self, x, y):
        x, y = self.at(x, y)
        self.desktop.move_pointer(x, y)

    def sell_in_cash(self):
        self.step("the search", lambda: self.click(508, 693), "the search field", [(600, 36, (240, 240, 240))],
                  again=True)
        self.test.step("a product searched")
        self.click(600, 36)
        self.desktop.type("Leche descremada")
        time.sleep(2)
        self.step("the product's detail", lambda: self.click(320, 200), "\"Agregar al carrito\"",
                  [(300, 493, TEAL), (1000, 493, TEAL)])
        start = self.run.lines()
        self.step("into the cart", lambda: self.click(668, 493), None, None)
        self.run.said("[Aviso] Producto agregado al carrito", 30, start)
        self.step("the cart", lambda: self.click(1257, 22), "\"Pagar\"", [(300, 546, TEAL), (1000, 546, TEAL)])
        self.step("Pagar", lambda: self.click(640, 546), "\"Proceder al pago\"", [(400, 681, TEAL)])
        self.step("to the payment", lambda: self.click(706, 681), "the payment", [(400, 676, PALE_TEAL)])
        self.test.step("cash typed")
        self.click(320, 202)
        self.desktop.type("10")
        self.wait_looks("\"Total a pagar\" on", [(400, 676, TEAL)], 30)
        self.start_of_sale = self.run.lines()
        self.step("paid", lambda: self.click(640, 676), "the confirmation", [(572, 567, TEAL), (705, 567, TEAL)], 60)
        self.step("a new sale", lambda: self.click(639, 567), "the empty cart's tabs", [(769, 658, TEAL)])


class ProgramTest:
    def __init__(self, args):
        self.args = args
        self.out = os.path.abspath(args.out)
        self.program = os.path.abspath(os.path.join(args.dist, "vextoradesktop.exe"))
        self.desktop = wine_desktop.WineDesktop(self.out, os.path.abspath(args.prefix), args.wine, args.wineserver)
        self.request_log = os.path.join(self.out, "backend-requests.log")
        self.capture_dir = os.environ.get("VX_CUPS_CAPTURE_DIR")
        self.backend = None
        self.scenario = None
        self.step_name = None
        self.figures = []
        self.notes = []

    # -- the program's settings and data ---------------------------------------

    def program_env(self, backend=None):
        base = backend or self.backend
        config = os.path.join(self.out, "program.env")
        with open(config, "w") as f:
            for key in ("BASE_URL", "BASE_URL_DESKTOP", "BASE_URL_RPT", "BASE_URL_RPT_DESKTOP"):
                f.write(f"{key}={base}\n")
        origin = base.split("/RestVextoraServices")[0]
        return {
            "VEXTORA_CONFIG_FILE": windows_path(config),
            "VEXTORA_DEFAULT_BACKEND_HOST": origin,
            "VEXTORA_COMPANY_FALLBACK_HOST": origin,
        }

    # What the program keeps of the user's: its stores in the documents
    # folder, the lock files beside them, its settings in the application data.
    USER_DATA = ("Documents/vextoradesktop*", "Documents/GetStorage.gs*", "AppData/Local/vextoradesktop*")

    def forget_program_data(self):
        for path in self.desktop.user_files(self.USER_DATA):
            wine_desktop.wipe(path)

    # -- steps -----------------------------------------------------------------

    def step(self, name):
        self.step_name = name
        sys.stderr.write(f"[{self.scenario}, {time.monotonic() - self.began:.0f} s] {name}\n")

    def fail(self, why):
        raise Failure(why)

    # -- the program's log file -----------------------------------------------

    LOG_FILE = "AppData/Local/vextoradesktop/vextoradesktop.log"
    LOG_STAMP = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d\d:\d\d ")

    def check_log_file(self, lines):
        """The log file in the user's data folder (%LOCALAPPDATA%) holds, in
        their order, the tagged lines ("[MyApp] ...", "[Runner] ...") among
        `lines`, what a run that has ended said on its console once its
        module ran, each after its date and time."""
        self.step("the run's lines in the program's log file")
        files = sorted(self.desktop.user_files((self.LOG_FILE, self.LOG_FILE + ".1")),
                       key=lambda path: not path.endswith(".1"))
        if not files:
            self.fail(f"no log file {self.LOG_FILE} in the user's folder")
        logged = []
        for path in files:
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f.read().splitlines():
                    stamp = self.LOG_STAMP.match(line)
                    if not stamp:
                        self.fail(f"a line of {path} without its date and time: {line!r}")
                    logged.append(line[stamp.end():])
        wanted = [line.rstrip("\r\n") for line in lines if line.startswith("[")]
        at = 0
        for line in wanted:
            while at < len(logged) and logged[at] != line:
                at += 1
            if at == len(logged):
                self.fail(f"the log file lacks {line!r} (or has it out of order); it ends:\n" + "\n".join(logged[-25:]))
            at += 1
        self.notes.append(f"the log file held the run's {len(wanted)} tagged lines, each with its date and time")

    # -- scenarios -------------------------------------------------------------

    def start_at_launcher(self, name, env=None, program=None, title=TITLE):
        """A start of the program, to its window titled as the program's with the launcher drawn."""
        run = Run(self, name, env, program, title)
        run.wait_window()
        ui = Screens(self, run)
        ui.wait_launcher()
        return run, ui

    def scenario_sale(self):
        """Starts; the launcher; a cashier's sale in cash whose ticket reaches
        the default Windows printer; a second start kept out with its notice;
        back at the till the sale reaches the back end once; a Windows printer
        offline and one removed give the program's words; the window's close
        ends it with 0."""
        self.forget_program_data()
        self.step("the default printer online (an earlier run may have left it offline)")
        self.printer_state("online", PRINTER)
        self.step("start, to the launcher")
        began = time.monotonic()
        run, ui = self.start_at_launcher("sale")
        self.figures.append(f"the window with the launcher {time.monotonic() - began:.1f} s after the start")

        ui.log_in()
        ui.choose_printer(PRINTER)
        tickets_before = self.tickets(PRINTER)
        bytes_before = len(self.queue_bytes(PRINTER))
        posts_before = self.posts()
        ui.sell_in_cash()
        self.step("the ticket sent")
        run.said(f"[Aviso] Impresión enviada a printer://{PRINTER}", 60, ui.start_of_sale)
        self.step("the ticket at the default Windows printer")
        self.wait_for(lambda: self.tickets(PRINTER) > tickets_before, "a ticket in the queue's file", 60)
        self.step("the ticket's lines")
        self.check_ticket(lambda: self.queue_bytes(PRINTER)[bytes_before:], SALE_TICKET)

        self.step("a second start")
        second = Run(self, "second-start")
        notice_line = second.said("[Runner] Vextora Desktop ya está abierto.", 120)[1]
        _, (nx, ny, nw, nh) = self.desktop.wait_window(NOTICE_TITLE, second.alive, 60)
        self.desktop.screenshot("second-start-notice")
        self.step("the notice closed (Enter on its \"Aceptar\")")
        self.desktop.move_pointer(nx + nw // 2, ny + nh // 2)
        self.desktop.key("Return")
        try:
            code = second.wait_end(10)
        except SessionError:
            self.step("the notice closed (a click on its \"Aceptar\", at its lower right)")
            self.desktop.click(nx + nw - 24 - 48, ny + nh - 16 - 12)
            code = second.wait_end(60)
        if code != 0:
            self.fail(f"the second start ended with {exit_text(code)} after its notice")
        if not run.alive():
            self.fail("the first copy ended when the second start ended")
        self.notes.append("the second start said: " + notice_line.split("[Runner] ", 1)[1].strip())

        self.step("back at the till, the sale at the back end")
        ui.step("the sales list", lambda: ui.click(247, 693), "the till's home", [(560, 600, TEAL)], again=True)
        self.wait_for(lambda: self.posts() > posts_before, f"\"{SALE_POST}\" in the back end's log", 90)

        for change, printer in (("offline", PRINTER), ("remove", OTHER_PRINTER)):
            if change == "remove":
                ui.choose_printer(printer)
            self.step(f"the printer {printer} {change} in Windows")
            self.printer_state(change, printer)
            if change == "remove":
                # Gone from the print system too, so that Wine does not list it again.
                self.cups_admin("lpadmin", "-x", printer)
                ui.step("the sales list", lambda: ui.click(247, 693), "the till's home", [(560, 600, TEAL)],
                        again=True)
            self.step(f"a ticket again, the printer {change}")
            start = run.lines()
            ui.reprint_first_sale()
            words = f"[Aviso] La impresora \"{printer}\" está apagada o desconectada. "
            line = run.said(lambda l: l.startswith("[Aviso] "), 60, start, "its notice after the print")[1]
            if not line.startswith(words):
                self.fail(f"the notice of a printer {change}: {line!r}, not {words!r}...")
            self.notes.append(f"a printer {change}: " + line.strip())
            if change == "offline":
                self.printer_state("online", printer)

        ui.close_window()
        time.sleep(0.5)  # the back end's log is written every tenth of a second
        posted = self.posts() - posts_before
        if posted != 1:
            self.fail(f"the sale was posted {posted} times")

    def scenario_backend_down(self):
        """A back end that does not answer (nothing listens at its address):
        the login says so in the program's words; the close still ends it with 0."""
        self.forget_program_data()
        with socket.socket() as holder:
            holder.bind((BACKEND_HOST, 0))  # a port of its own, closed: nothing listens
            port = holder.getsockname()[1]
        self.step("start")
        closed = f"http://{BACKEND_HOST}:{port}/RestVextoraServices/rest/"
        run, ui = self.start_at_launcher("backend-down", self.program_env(closed))
        start = run.lines()
        ui.log_in(expect_home=False)
        self.step("the login's notice")
        line = run.said(lambda l: l.startswith("[Aviso] "), 90, start, "a notice after the login")[1]
        if "Error de conexión! Login fallido: " not in line:
            self.fail(f"the login's notice: {line!r}")
        self.notes.append("a back end that does not answer: " + line.strip())
        ui.close_window()

    def scenario_session_end(self):
        """The end of the Windows session (a logoff) while a sale's post is on
        its way ends the program as a close of its window does, before Windows
        is answered (Windows may end the process as soon as it has answered):
        the post's answer is stored, and the next start does not post the
        sale again."""
        self.forget_program_data()
        request_log = os.path.join(self.out, "backend-held-requests.log")
        backend = self.desktop.start_fake_backend(self.args.fake_backend, HELD_BACKEND_HOST, request_log,
                                                  ["--sale-answer-delay-ms", str(HELD_ANSWER_MS)])
        # Tickets go to a loopback address where nothing listens: the print
        # fails at once and the sale goes on.
        env = dict(self.program_env(backend), VEXTORA_DEFAULT_PRINTER_HOST="127.0.0.3")
        posts = lambda: self.posts(request_log)  # noqa: E731

        self.step("a sale, then the window closed")
        run, ui = self.start_at_launcher("session-end-sale", env)
        ui.log_in()
        ui.sell_in_cash()
        ui.close_window()

        self.step("a new start: the login's synchronisation posts the sale")
        run, ui = self.start_at_launcher("session-end", env)
        ui.log_in(wait_sync=False)
        self.wait_for(lambda: posts() == 1, "the sale's post at the back end (its answer held)", 90)

        self.step("the session ends (end_session.exe) while the post waits for its answer")
        start = run.lines()
        code, said = self.desktop.run_windows_program([self.args.end_session, TITLE], 240)
        with open(os.path.join(self.out, "end_session.log"), "w") as f:
            f.write(said)
        if code != 0:
            self.fail(f"end_session ended with {exit_text(code)}:\n{said}")
        run.wait_end(60)
        run.output.wait_closed(10)
        lines = run.output.lines[start:]
        expected = ("[Runner] Windows asks to end the session",
                    "[MyApp] Cierre del programa: se espera la respuesta del servidor a un envío en camino",
                    "[Runner] the Windows session ends",
                    "[MyApp] Cierre del programa: el envío en camino recibió su respuesta y quedó guardado",
                    "[MyApp] AppLifecycleState.detached -> sync paused/stopped")
        missing = [text for text in expected if not any(line.startswith(text) for line in lines)]
        if missing:
            self.fail(f"before Windows ended it, the program never said {missing}:\n" + "\n".join(lines[-25:]))
        self.notes.append("the session's end: " + " / ".join(l.strip() for l in said.splitlines()[-2:]))
        self.check_log_file(lines)

        self.step("a new start: nothing posted again")
        run, ui = self.start_at_launcher("session-end-after", env)
        ui.log_in()
        ui.close_window()
        if posts() != 1:
            self.fail(f"the sale was posted {posts()} times")

    def scenario_installer(self):
        """The installer and the uninstaller under Wine, silent (/S) as a
        shop's deployment runs them, and by hand. An earlier version (the
        program built as 1.0.1+10) installed and running: the new installer
        and the uninstaller are each refused with status 2 and their line, and
        the installation is untouched. With one of its files held open by
        another program, a file of the new version (its uninstaller, a file of
        its folder) that cannot be written, or the shortcut held, the new
        installer is refused the same way and changes nothing. The earlier version starts again; the new installer
        run by hand asks to close it, and once it is closed, "Reintentar"
        puts the new version in whole (its version resource read, every file
        the new folder's, the entry's version); the program starts and a
        cashier logs in; the installer again, silent, keeps the user's data;
        an uninstall with a file or the shortcut held is refused and leaves
        everything; the uninstall removes the program's files, its shortcut
        and its entry, and keeps the user's data."""
        folder = self.installed_folder()
        earlier, newer, earlier_title = self.install_earlier_afresh()
        if not TITLE.startswith("Vextora Desktop v{} (".format(newer.rsplit(".", 1)[0])):
            self.fail(f"the installer is of version {newer}, the program's window says {TITLE!r}")
        before = self.installed_files()
        self.step("the earlier version runs")
        run, ui = self.start_at_launcher("installed-earlier", program=INSTALLED_PROGRAM, title=earlier_title)

        self.step("the new installer while the earlier version runs")
        self.refused([os.path.abspath(self.args.installer), "/S"], None,
                     "Vextora Desktop está abierto: ciérrelo y vuelva a instalar. No se cambió nada.", before, earlier)
        self.step("the uninstaller while the program runs (\"_?=\": its own status)")
        self.refused([self.args.installer_probe, "run"], {"VX_COMMAND_LINE": UNINSTALL_IN_PLACE},
                     "Vextora Desktop está abierto: ciérrelo y vuelva a desinstalar. No se cambió nada.", before, earlier)
        self.uninstall_strings_refused(before, earlier)
        self.step("the uninstaller while the program runs (started without \"_?=\")")
        self.desktop.run_windows_program([INSTALLED_UNINSTALLER, "/S"], 120)
        self.probe_said("wait-uninstaller")
        self.check_unchanged(before, earlier, "the uninstaller's copy ended")
        self.step("the earlier version still runs")
        if not run.alive():
            self.fail(f"the earlier version ended ({exit_text(run.process.returncode)})")
        ui.close_window()

        first = self.first_file()
        held_cases = (
            ("a file of the installed version held by another program", INSTALLED + "\\vextoradesktop.exe",
             f"No se puede reemplazar «{INSTALLED}\\vextoradesktop.exe»: otro programa lo tiene abierto.", None),
            # A file that an interrupted run left where the new version is
            # written, held: the new version's uninstaller (written first) or
            # its first file cannot be written. It stays (held) beside the
            # installation, for the next run to clear.
            ("the new version's uninstaller that cannot be written", f"{NEW_VERSION_FOLDER}\\uninstall.exe",
             f"No se pudo escribir «{NEW_VERSION_FOLDER}\\uninstall.exe».", NEW_VERSION_NAME),
            ("a file of the new version that cannot be written", f"{NEW_VERSION_FOLDER}\\{first}",
             f"No se pudo escribir «{NEW_VERSION_FOLDER}\\{first}».", NEW_VERSION_NAME),
            ("the Start-menu shortcut held by another program", SHORTCUT,
             f"No se pudo escribir «{SHORTCUT}»: otro programa lo tiene abierto.", None))
        for what, path, line, leftover in held_cases:
            self.step(f"the new installer with {what}")
            with self.held(path):
                self.refused([os.path.abspath(self.args.installer), "/S"], None, line, before, earlier, leftover)

        self.step("the earlier version starts again")
        run, ui = self.start_at_launcher("installed-earlier-again", program=INSTALLED_PROGRAM, title=earlier_title)
        self.update_as_a_user(run, ui, newer)
        self.check_installed(newer)
        shipped = self.shipped_files()
        installed = self.installed_files()
        if installed != shipped:
            differ = sorted(name for name in set(installed) | set(shipped) if installed.get(name) != shipped.get(name))
            self.fail(f"the installation is not the new version's folder: {differ[:10]}")
        self.step("the installed program starts and a cashier logs in")
        _, ui = self.start_at_launcher("installed-install", program=INSTALLED_PROGRAM)
        ui.log_in()
        ui.close_window()
        # The files themselves, also those inside the stores' folders.
        data = [os.path.join(root, name) for top in self.desktop.user_files(self.USER_DATA)
                for root, _, names in (os.walk(top) if os.path.isdir(top) else [("", [], [top])])
                for name in names]
        for needed in ("app_database.db", "GetStorage.gs"):
            if not any(os.path.basename(path) == needed for path in data):
                self.fail(f"the program kept no {needed} of the user's: {data}")

        self.step("silent install again")
        self.install(self.args.installer, "install again")
        self.check_installed(newer)
        self.step("the installed program starts (install again)")
        _, ui = self.start_at_launcher("installed-install-again", program=INSTALLED_PROGRAM)
        ui.close_window()
        self.check_kept(data, "the installer again")

        installed = self.installed_files()
        for what, path, line in (
                ("a file held by another program", INSTALLED + "\\libappcore.dll",
                 f"No se puede quitar «{INSTALLED}\\libappcore.dll»: otro programa lo tiene abierto."),
                ("the Start-menu shortcut held by another program", SHORTCUT,
                 f"No se puede quitar «{SHORTCUT}»: otro programa lo tiene abierto.")):
            self.step(f"the uninstaller with {what}")
            with self.held(path):
                self.refused([self.args.installer_probe, "run"], {"VX_COMMAND_LINE": UNINSTALL_IN_PLACE}, line,
                             installed, newer)

        self.step("silent uninstall")
        self.uninstall(folder)
        # Folders too: an empty folder of an installer's left the installation's in place.
        leftovers = sorted(self.installed_files(folder)) if os.path.exists(folder) else []
        if leftovers or os.path.exists(folder) or os.path.exists(self.shortcut()) or self.uninstall_entry():
            self.fail(f"after the uninstall: files {leftovers[:5]}, shortcut {os.path.exists(self.shortcut())}, "
                      f"entry {self.uninstall_entry()}")
        self.check_kept(data, "the uninstall")

    def install_earlier_afresh(self):
        """No installation, then the earlier version's, silent: the two
        installers' versions (a.b.c.d) and the earlier program's window title."""
        self.forget_program_data()
        folder = self.installed_folder()
        if os.path.exists(os.path.join(folder, "uninstall.exe")):
            self.step("an earlier run's installation removed")
            self.uninstall(folder)
        shutil.rmtree(folder, ignore_errors=True)
        earlier = self.probe_said("version", windows_path(self.args.old_installer))
        newer = self.probe_said("version", windows_path(self.args.installer))
        self.step(f"silent install of the earlier version ({earlier})")
        self.install(self.args.old_installer, "install of the earlier version")
        self.check_installed(earlier)
        return earlier, newer, "Vextora Desktop v{} ({})".format(*earlier.rsplit(".", 1))

    def settings_with(self, name, **extra):
        """The program's settings (program_env) with `extra` lines, in a file of their own."""
        env = self.program_env()
        with open(os.path.join(self.out, "program.env")) as f:
            lines = f.read()
        path = os.path.join(self.out, name)
        with open(path, "w") as f:
            f.write(lines + "".join(f"{key}={value}\n" for key, value in extra.items()))
        return dict(env, VEXTORA_CONFIG_FILE=windows_path(path))

    def scenario_mandatory_update(self):
        """The earlier version installed and running, its update check finds
        the new version published as mandatory: the dialog "Actualización
        disponible" is up and Escape leaves it up; the window's close
        (WM_CLOSE, what the taskbar's "Cerrar ventana" sends) still ends the
        program, with 0; the new installer then installs."""
        earlier, newer, earlier_title = self.install_earlier_afresh()
        version, build = newer.rsplit(".", 1)
        manifest = {"version": version, "build": int(build), "downloadUrl": "https://vextora.invalid/descarga",
                    "mandatory": True}
        with ManifestServer(BACKEND_HOST, manifest) as address:
            self.step("the earlier version starts, told of a mandatory update")
            run = Run(self, "mandatory-update", self.settings_with("program-update.env", UPDATE_MANIFEST_URL=address),
                      INSTALLED_PROGRAM, earlier_title)
            run.wait_window()
            self.step("the mandatory update's dialog")
            dialog = self.installer_window(UPDATE_DIALOG, run.alive, lambda place: True, "the update's question")
            self.desktop.screenshot("mandatory-update")
            self.step("Escape on the dialog")
            self.desktop.move_pointer(dialog[0] + dialog[2] // 2, dialog[1] + 10)
            self.desktop.key("Escape")
            time.sleep(2)
            if not self.desktop.xdotool("search", "--onlyvisible", "--name", UPDATE_DIALOG)[1].split():
                self.fail("Escape dismissed the mandatory update's dialog")
            self.step("WM_CLOSE to the program's window while the dialog is up")
            self.probe_said("close", earlier_title)
            try:
                code = run.wait_end(60)
            except SessionError:
                self.fail("the program did not end after WM_CLOSE while the mandatory update's dialog was up")
            if code != 0:
                self.fail(f"the program ended with {exit_text(code)} after WM_CLOSE")
        self.step("the new installer, silent")
        self.install(self.args.installer, "install of the mandatory update")
        self.check_installed(newer)

    def scenario_installer_runs(self):
        """One installer or uninstaller at a time. While the new installer,
        run by hand over the running earlier version, waits at its question
        (the new version written beside the installation), a second
        installer and the uninstaller (the entry's quiet uninstall string)
        are refused with status 2 and their line, and touch neither the
        installation nor the new version beside it. Then a file of that new
        version gone before "Reintentar": the first run fails with status 2,
        the earlier version whole and nothing left beside it. The uninstall
        then removes the folders an interrupted installer leaves too."""
        earlier, newer, earlier_title = self.install_earlier_afresh()
        before = self.installed_files()
        quiet = self.uninstall_entry().get("QuietUninstallString", "")
        run, ui = self.start_at_launcher("runs-earlier", program=INSTALLED_PROGRAM, title=earlier_title)
        installer, alive, wizard, question = self.installer_at_its_question(run, newer, "installer-waiting")
        beside = os.path.join(self.installed_folder(), NEW_VERSION_NAME)
        written = self.installed_files(beside)
        if "vextoradesktop.exe" not in written:
            self.fail(f"the waiting installer wrote no new version beside the installation: {sorted(written)[:5]}")
        for what, argv, env, line in (
                ("a second installer, silent", [os.path.abspath(self.args.installer), "/S"], None, BUSY_INSTALLING),
                ("the uninstaller, its quiet uninstall string", [self.args.installer_probe, "run"],
                 {"VX_COMMAND_LINE": quiet}, BUSY_UNINSTALLING)):
            self.step(f"{what}, while the first installer waits")
            self.refused(argv, env, line, before, earlier, NEW_VERSION_NAME)
            if self.installed_files(beside) != written:
                self.fail(f"{what} changed the new version the waiting installer wrote")
        if not alive():
            self.fail(f"the waiting installer ended ({exit_text(installer.returncode)})")

        self.step("a file of the new version gone, the program closed, \"Reintentar\"")
        os.remove(os.path.join(beside, "vextoradesktop.exe"))
        ui.click(640, 5)
        ui.close_window()
        self.desktop.click(question[0] + 20, question[1] + 20)
        self.desktop.key("Return")  # "Reintentar"
        self.step("the installer's failure, its message and its last page closed")
        bound = Bound("the installer to end after its failure", 180)
        while alive():
            if bound.left() <= 0:
                raise bound.failure()
            # Its message's "Aceptar", then the last page's "Cerrar": each the default.
            for window in self.desktop.xdotool("search", "--onlyvisible", "--name", "Vextora Desktop")[1].split():
                place = self.desktop.geometry(window)
                if place:
                    self.desktop.click(place[0] + place[2] // 2, place[1] + 10)
                    self.desktop.key("Return")
            time.sleep(1)
        if installer.returncode != 2:
            self.fail(f"the installer ended with {exit_text(installer.returncode)}, not 2, with a file of the new "
                      f"version missing")
        self.check_unchanged(before, earlier, "the failed install")
        self.check_installed(earlier)

        self.step("the uninstall, with folders that an interrupted installer left")
        for name in (NEW_VERSION_NAME + os.sep + "platforms", ".version-anterior"):
            os.makedirs(os.path.join(self.installed_folder(), name), exist_ok=True)
        self.uninstall(self.installed_folder())

    def scenario_startup(self):
        """The program's start to its first painted frame beside a bare Qt
        window program built the same way (bench/startup_bare_window.cpp), both
        under Wine: the median of a few starts each, after one start each to
        warm the caches. Each says when its first frame has been painted: the
        bare window "first-frame", the program its synchronisation's first
        word, which it says once its first frame is shown."""
        if not self.args.bare_window:
            self.fail("no bare window program (--bare-window)")
        self.forget_program_data()
        # The bare window laid out as the program is: beside the same Qt
        # libraries, plugins and qt.conf (links to the program's folder).
        bare_folder = os.path.join(self.args.out, "bare-window")
        shutil.rmtree(bare_folder, ignore_errors=True)
        os.makedirs(bare_folder)
        for name in os.listdir(self.args.dist):
            if not name.endswith(".exe"):
                os.symlink(os.path.abspath(os.path.join(self.args.dist, name)), os.path.join(bare_folder, name))
        bare_program = os.path.join(bare_folder, os.path.basename(self.args.bare_window))
        shutil.copy(self.args.bare_window, bare_program)
        times = {"program": [], "bare": []}
        for round in range(1 + STARTUP_RUNS):
            for name in ("program", "bare"):
                self.step(f"start {round} of the {name}")
                began = time.monotonic()
                if name == "program":
                    run = Run(self, "startup-program")
                    run.said("[MyApp] SyncService not started", 60)
                else:
                    run = Run(self, "startup-bare", program=os.path.abspath(bare_program))
                    run.said("first-frame", 60)
                elapsed = time.monotonic() - began
                run.process.kill()
                run.stop()
                if round > 0:
                    times[name].append(elapsed)
        program, bare = (sorted(times[n])[len(times[n]) // 2] * 1000 for n in ("program", "bare"))
        self.figures.append(f"start to the first frame under Wine (median of {STARTUP_RUNS}): the program "
                            f"{program:.0f} ms, a bare Qt window {bare:.0f} ms, ratio {program / bare:.2f}")

    def scenario_order(self):
        """The order area: a seller logs in, chooses a customer, puts one
        product into an order, saves it and sends it from the dashboard; the
        back end has the order's post once; the window's close ends the
        program with 0."""
        self.forget_program_data()
        posts_before = self.posts(request=ORDER_POST)
        self.step("start, to the launcher")
        _, ui = self.start_at_launcher("order")
        ui.log_in_seller()
        ui.save_order()
        notice = ui.send_first_order()
        if not notice.startswith("[Aviso] Orden 000001 enviada exitosamente"):
            self.fail(f"the send said {notice!r}")
        self.step("the order at the back end")
        self.wait_for(lambda: self.posts(request=ORDER_POST) > posts_before,
                      f"\"{ORDER_POST}\" in the back end's log", 60)
        ui.close_window()
        posted = self.posts(request=ORDER_POST) - posts_before
        if posted != 1:
            self.fail(f"the order was posted {posted} times")

    def check_kept(self, data, after):
        gone = [path for path in data if not os.path.exists(path)]
        if gone:
            self.fail(f"the user's data gone after {after}: {gone}")

    # -- the installation --------------------------------------------------------

    def installed_folder(self):
        return os.path.join(self.desktop.prefix, "drive_c", "Program Files", "Vextora Desktop")

    def shortcut(self):
        return os.path.join(self.desktop.prefix, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                            "Programs", "Vextora Desktop.lnk")

    def installed_files(self, folder=None):
        """Every file and folder below the installation's folder: its path and
        its content's digest (None for a folder)."""
        folder = folder or self.installed_folder()
        found = {}
        for root, folders, names in os.walk(folder):
            for name in folders:
                found[os.path.relpath(os.path.join(root, name), folder)] = None
            for name in names:
                with open(os.path.join(root, name), "rb") as f:
                    found[os.path.relpath(os.path.join(root, name), folder)] = hashlib.sha256(f.read()).hexdigest()
        return found

    def shipped_files(self):
        """What the new version installs: its folder, its list of files and its uninstaller."""
        shipped = self.installed_files(self.args.dist)
        lists = os.path.join(os.path.dirname(os.path.abspath(self.args.installer)), "installer-files")
        shipped.update({name: digest for name, digest in self.installed_files(lists).items()
                        if name == "installed_files.txt"})
        uninstaller = self.installed_files().get("uninstall.exe")
        shipped["uninstall.exe"] = uninstaller or "(missing)"
        return shipped

    def first_file(self):
        """The first file the installer writes (its list is sorted)."""
        with open(os.path.join(os.path.dirname(os.path.abspath(self.args.installer)), "installer-files",
                               "installed_files.txt")) as f:
            return f.readline().strip()

    def probe_said(self, *argv, env=None):
        code, said = self.desktop.run_windows_program([self.args.installer_probe, *argv], 150, env)
        if code != 0:
            self.fail(f"installer_probe {' '.join(argv)} ended with {exit_text(code)}: {said.strip()}")
        return said.strip()

    def install(self, installer, what):
        began = time.monotonic()
        code, said = self.desktop.run_windows_program([os.path.abspath(installer), "/S"], 240)
        if code != 0:
            self.fail(f"the installer ended with {exit_text(code)}: {said.strip()}")
        self.figures.append(f"silent {what}: {time.monotonic() - began:.1f} s")

    def update_as_a_user(self, run, ui, version):
        """The new installer (of `version`, a.b.c.d) run by hand over the
        running earlier version: its "Instalar", then its question, the
        program closed, "Reintentar", and its last page's "Terminar"."""
        began = time.monotonic()
        installer, alive, wizard, question = self.installer_at_its_question(run, version)
        ui.click(640, 5)  # the program's window takes the keys from the question (its bar's empty middle)
        ui.close_window()
        self.step("\"Reintentar\" once the program is closed")
        self.desktop.click(question[0] + 20, question[1] + 20)  # the question itself, not a button
        self.desktop.key("Return")  # "Reintentar", its default
        self.step("the installer's last page, \"Terminar\"")
        bound = Bound("the installer to end after its last page", 180)
        while alive():
            if bound.left() <= 0:
                raise bound.failure()
            # Once the entry says the new version, the install has ended:
            # "Siguiente", then "Terminar" (each the page's default).
            if self.uninstall_entry().get("DisplayVersion") == version.rsplit(".", 1)[0]:
                self.desktop.click(wizard[0] + wizard[2] // 2, wizard[1] + 30)  # the page's header
                self.desktop.key("Return")
            time.sleep(1)
        if installer.returncode != 0:
            self.fail(f"the installer run by hand ended with {exit_text(installer.returncode)}")
        self.figures.append(f"the installer by hand, the program closed at its question: "
                            f"{time.monotonic() - began:.1f} s")

    def installer_at_its_question(self, run, version, name="installer-by-hand"):
        """The new installer (of `version`, a.b.c.d) run by hand while `run`,
        the earlier version, runs: its "Instalar", to its question to close
        the program. Its process, a test of its life, the places of its
        wizard and of its question."""
        self.step("the new installer by hand, while the earlier version runs")
        # "Instalación de Vextora Desktop 1.0.2 " (NSIS's Spanish caption ends
        # with a blank), its "ó" as the X display has it.
        caption = "^Instalaci.+n de " + f"{NOTICE_TITLE} {version.rsplit('.', 1)[0]}".replace(".", "\\.") + " ?$"
        installer, _ = self.desktop.start_windows_program(
            name, [os.path.abspath(self.args.installer)], None, os.path.join(self.out, name + ".log"))
        alive = lambda: installer.poll() is None  # noqa: E731
        wizard = self.installer_window(caption, alive, lambda place: place[3] > 200, "its folder's page")
        self.desktop.move_pointer(wizard[0] + wizard[2] // 2, wizard[1] + 30)
        self.desktop.key("Return")  # "Instalar", the folder's page's default
        self.step("the installer asks to close the program")
        question = self.installer_window(caption, alive, lambda place: place[3] <= 200, "its question")
        self.desktop.screenshot(name + "-asks-to-close-the-program")
        if not run.alive():
            self.fail("the earlier version ended while the installer asked")
        return installer, alive, wizard, question

    def installer_window(self, caption, alive, which, what):
        """The installer's window whose title matches `caption` (a pattern)
        that `which(place)` takes: its place."""
        bound = Bound(f"the installer's window with {what}", 120)
        while True:
            status, out = self.desktop.xdotool("search", "--onlyvisible", "--name", caption)
            for window in (out.split() if status == 0 else []):
                place = self.desktop.geometry(window)
                if place and which(place):
                    return place
            if not alive():
                raise bound.failure("the installer ended")
            if bound.left() <= 0:
                raise bound.failure()
            time.sleep(0.2)

    def check_installed(self, version, read_program=True):
        """The installation of `version` (a.b.c.d): the program's version
        resource (unless the program may be held), the entry among the
        installed programs, the shortcut."""
        found = self.probe_said("version", INSTALLED_PROGRAM) if read_program else version
        if found != version:
            self.fail(f"the installed program is of version {found}, not {version}")
        entry = self.uninstall_entry()
        for name, value in (("DisplayName", "Vextora Desktop"), ("DisplayVersion", version.rsplit(".", 1)[0]),
                            ("Publisher", "Vextora")):
            if entry.get(name) != value:
                self.fail(f"the installed programs' entry has {name} {entry.get(name)!r}, not {value!r}")
        for path in (os.path.join(self.installed_folder(), "uninstall.exe"), self.shortcut()):
            if not os.path.exists(path):
                self.fail(f"no {path} in the installation")

    def check_unchanged(self, before, version, after, leftover=None):
        now = {name: digest for name, digest in self.installed_files().items()
               if not leftover or name.split(os.sep)[0] != leftover}
        if now != before:
            differ = sorted(name for name in set(now) | set(before) if now.get(name) != before.get(name))
            self.fail(f"the installation changed after {after}: {differ[:10]}")
        # The same files as when its version was read.
        self.check_installed(version, read_program=False)

    def refused(self, argv, env, line, before, version, leftover=None):
        """A run refused: status 2, its line on standard error, the
        installation as `before` (beside `leftover`, a folder of it the test
        made)."""
        began = time.monotonic()
        code, said = self.desktop.run_windows_program(argv, 240, env)
        if code != 2 or not any(l.strip().startswith(line) for l in said.splitlines()):
            self.fail(f"{os.path.basename(argv[0])} ended with {exit_text(code)}, not 2 with a line "
                      f"{line!r}: {said.strip()!r}")
        self.check_unchanged(before, version, os.path.basename(argv[0]), leftover)
        self.notes.append(f"refused ({time.monotonic() - began:.1f} s): {line}")

    @contextlib.contextmanager
    def held(self, path):
        """`path` (a Windows path) held open without sharing by another
        program (installer_probe hold) while the block runs; a file that is
        not there is made first."""
        local = os.path.join(self.desktop.prefix, "drive_c", *path.split("\\")[1:])
        if not os.path.exists(local):
            os.makedirs(os.path.dirname(local), exist_ok=True)
            with open(local, "wb") as f:
                f.write(b"left by an interrupted run")
        process = self.desktop.spawn("installer_probe hold", [self.desktop.wine, self.args.installer_probe, "hold",
                                                              path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, env=self.desktop.env())
        output = wine_desktop.Output(process.stdout)
        found = wait_line(output, Bound(f"installer_probe to hold {path}", 60), lambda l: l.strip() == "held", 0,
                          lambda: process.poll() is None)
        if found is None:
            self.fail(f"installer_probe could not hold {path}: {output.text()}")
        try:
            yield
        finally:
            process.stdin.close()
            process.wait(60)

    def uninstall(self, folder):
        """The entry's quiet uninstall string, run as registered, as a
        deployment tool runs it. Run in place ("_?="), its end is the
        installation's: when it ends with 0, the entry and the shortcut are
        gone and so is every file but the running uninstaller's own, which
        its copy removes with the folder once it has ended. An older
        installation's string (without "_?=") goes on from a copy of the
        uninstaller: the end is then the program's files gone."""
        began = time.monotonic()
        quiet = self.uninstall_entry().get("QuietUninstallString") or f'"{INSTALLED_UNINSTALLER}" /S'
        code, said = self.desktop.run_windows_program([self.args.installer_probe, "run"], 120,
                                                      {"VX_COMMAND_LINE": quiet})
        if code != 0:
            self.fail(f"the uninstaller ({quiet}) ended with {exit_text(code)}: {said.strip()}")
        if "_?=" in quiet:
            left = sorted(self.installed_files(folder)) if os.path.exists(folder) else []
            if [name for name in left if name != "uninstall.exe"] or self.uninstall_entry() \
                    or os.path.exists(self.shortcut()):
                self.fail(f"the uninstaller ({quiet}) ended with 0 and left {left}, the entry "
                          f"{self.uninstall_entry()}, the shortcut {os.path.exists(self.shortcut())}")
            self.wait_for(lambda: not os.path.exists(folder), "the uninstaller's copy to remove the folder", 60)
        self.wait_for(lambda: not os.path.exists(os.path.join(folder, "vextoradesktop.exe"))
                      and not os.path.exists(os.path.join(folder, "uninstall.exe")),
                      "the program's files to go", 120)
        self.figures.append(f"silent uninstall: {time.monotonic() - began:.1f} s")

    def uninstall_strings_refused(self, before, version):
        """The entry's uninstall strings, as a deployment tool runs them,
        while the program runs: the quiet one ends with the refusal's status
        and line (not with 0 from a copy of the uninstaller that then
        refuses unheard); the other is the same command without "/S"."""
        entry = self.uninstall_entry()
        quiet = entry.get("QuietUninstallString", "")
        self.step(f"the entry's quiet uninstall string while the program runs ({quiet})")
        self.refused([self.args.installer_probe, "run"], {"VX_COMMAND_LINE": quiet},
                     "Vextora Desktop está abierto: ciérrelo y vuelva a desinstalar. No se cambió nada.", before,
                     version)
        if entry.get("UninstallString") != quiet.replace(" /S ", " ", 1):
            self.fail(f"the entry's uninstall string {entry.get('UninstallString')!r} is not its quiet one "
                      f"{quiet!r} without /S")

    def uninstall_entry(self):
        """The values of the program's entry among the installed programs ({} when it has none)."""
        code, said = self.desktop.run_windows_program(
            ["reg", "query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VextoraDesktop"], 60)
        if code != 0:
            return {}
        values = {}
        for line in said.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2].strip()
        return values

    def printer_state(self, change, printer):
        code, said = self.desktop.run_windows_program([self.args.printer_state, change, printer], 60)
        if code != 0:
            self.fail(f"printer_state {change} {printer} ended with {exit_text(code)}: {said.strip()}")

    def cups_admin(self, *argv):
        result = subprocess.run(list(argv), capture_output=True, timeout=30)
        if result.returncode != 0:
            self.fail(f"{' '.join(argv)}: {result.stderr.decode(errors='replace').strip()}")

    def wait_for(self, test, what, seconds):
        bound = Bound(what, seconds)
        while not test():
            if bound.left() <= 0:
                raise bound.failure()
            time.sleep(0.2)

    def posts(self, request_log=None, request=SALE_POST):
        try:
            with open(request_log or self.request_log) as f:
                return sum(1 for line in f if line.strip() == request)
        except FileNotFoundError:
            return 0

    def queue_bytes(self, queue):
        """All that reached the queue's file (the jobs' bytes one after the other)."""
        if not self.capture_dir:
            self.fail("no private CUPS scheduler (with_private_cupsd gave no VX_CUPS_CAPTURE_DIR)")
        try:
            with open(os.path.join(self.capture_dir, queue), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def check_ticket(self, read, expected):
        """Every expected line (a regular expression for the whole line) is
        among the lines of the ticket that `read()` gives, in the order given,
        once it has come whole (the end of its PostScript). The job is kept
        in the output folder."""
        path = os.path.join(self.out, f"{self.scenario}-ticket.ps")
        bound = Bound("the whole ticket in the queue's file", 30)
        while not read().endswith(b"%%EOF\n") and bound.left() > 0:
            time.sleep(0.2)
        job = read()
        with open(path, "wb") as f:
            f.write(job)
        if not job.endswith(b"%%EOF\n"):
            raise bound.failure(f"{len(job)} bytes, without the end of a PostScript job ({path})")
        lines = ticket_lines(job)
        at = 0
        for pattern in expected:
            found = next((n for n in range(at, len(lines)) if re.fullmatch(pattern, lines[n])), None)
            if found is None:
                self.fail(f"the ticket ({path}) has no line {pattern!r} after line {at}; its lines:\n  "
                          + "\n  ".join(lines))
            at = found + 1
        self.notes.append("the ticket: " + " / ".join(re.sub(" {2,}", " ", line) for line in lines))

    def tickets(self, queue):
        """The jobs titled as a ticket that reached the queue's file."""
        if not self.capture_dir:
            self.fail("no private CUPS scheduler (with_private_cupsd gave no VX_CUPS_CAPTURE_DIR)")
        path = os.path.join(self.capture_dir, queue + ".titles")
        try:
            with open(path, errors="replace") as f:
                return sum(1 for line in f if TICKET_TITLE in line)
        except FileNotFoundError:
            return 0

    # -- the run ---------------------------------------------------------------

    SCENARIOS = ("sale", "order", "backend_down", "session_end", "installer", "installer_runs", "mandatory_update",
                 "startup")
    # What a run without --only does: all of them.
    DEFAULT = SCENARIOS

    def run(self, only):
        self.began = time.monotonic()
        failed = []
        self.desktop.start()
        try:
            self.backend = self.desktop.start_fake_backend(self.args.fake_backend, BACKEND_HOST, self.request_log)
            for name in self.SCENARIOS:
                if name not in (only or self.DEFAULT):
                    continue
                self.scenario = name
                self.step_name = "start"
                began = time.monotonic()
                try:
                    getattr(self, "scenario_" + name)()
                    print(f"passed: {name} ({time.monotonic() - began:.0f} s)", flush=True)
                except (Failure, SessionError) as failure:
                    shot = self.desktop.screenshot(f"failed-{name}")
                    print(f"FAILED: {name}, step \"{self.step_name}\" (after {time.monotonic() - began:.0f} s): "
                          f"{failure}\n  screenshot: {shot}\n  logs: {self.out}/", flush=True)
                    failed.append(name)
                finally:
                    self.desktop.stop_wine()
        finally:
            self.desktop.stop()
        for note in self.notes:
            print("  " + note)
        for figure in self.figures:
            print("figure: " + figure)
        return failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dist", required=True)
    parser.add_argument("--installer")
    parser.add_argument("--old-installer")
    parser.add_argument("--installer-probe")
    parser.add_argument("--fake-backend", required=True)
    parser.add_argument("--end-session")
    parser.add_argument("--printer-state")
    parser.add_argument("--bare-window")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--wine", default="wine64")
    parser.add_argument("--wineserver", default="wineserver")
    parser.add_argument("--out", required=True)
    parser.add_argument("--budget", type=float, default=570)
    parser.add_argument("--only", default="")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        print("\n".join(ProgramTest.SCENARIOS))
        return 0
    end_on_terminate()
    set_run_budget(args.budget)
    os.makedirs(args.out, exist_ok=True)
    test = ProgramTest(args)
    failed = test.run([name for name in args.only.split(",") if name])
    if failed:
        print("failed: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
