"""What an X display shows: its pixels (XGetImage through libX11), written as
PNG, and compared region by region. No image tool is needed."""

import ctypes
import ctypes.util
import struct
import zlib

_ALL_PLANES = 0xFFFFFFFF
_Z_PIXMAP = 2


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_x11 = None


def _lib():
    global _x11
    if _x11 is None:
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XFree.argtypes = [ctypes.c_void_p]
        _x11 = lib
    return _x11


class Shot:
    """The pixels of a rectangle of the screen, as RGB rows."""

    def __init__(self, x, y, width, height, rgb):
        self.x, self.y, self.width, self.height = x, y, width, height
        self.rgb = rgb  # bytes, 3 per pixel, row after row

    def pixel(self, x, y):
        """The colour at (x, y) of the screen, inside this shot."""
        at = ((y - self.y) * self.width + (x - self.x)) * 3
        return tuple(self.rgb[at:at + 3])

    def region(self, x, y, width, height):
        """The bytes of a rectangle of the screen, inside this shot."""
        rows = []
        for row in range(y - self.y, y - self.y + height):
            at = (row * self.width + (x - self.x)) * 3
            rows.append(self.rgb[at:at + width * 3])
        return b"".join(rows)

    def colours(self, x, y, width, height, step=4):
        """How many different colours a rectangle shows, sampled every `step` pixels."""
        seen = set()
        for row in range(y, y + height, step):
            for column in range(x, x + width, step):
                seen.add(self.pixel(column, row))
        return len(seen)

    def write_png(self, path):
        raw = b"".join(b"\0" + self.rgb[row * self.width * 3:(row + 1) * self.width * 3]
                       for row in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def grab(display, x=0, y=0, width=None, height=None):
    """A Shot of `display` (":5"), the whole screen unless a rectangle is given."""
    lib = _lib()
    connection = lib.XOpenDisplay(display.encode())
    if not connection:
        raise OSError(f"cannot open the display {display}")
    try:
        if width is None:
            width = lib.XDisplayWidth(connection, 0) - x
        if height is None:
            height = lib.XDisplayHeight(connection, 0) - y
        image = lib.XGetImage(connection, lib.XDefaultRootWindow(connection), x, y, width, height, _ALL_PLANES,
                              _Z_PIXMAP)
        if not image:
            raise OSError(f"cannot read the pixels of {display}")
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise OSError(f"{display}: {img.bits_per_pixel} bits per pixel (a 24-bit screen is expected)")
            data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        finally:
            lib.XFree(image.contents.data)
            lib.XFree(image)
    finally:
        lib.XCloseDisplay(connection)
    # BGRX (little-endian 24-bit visual) to RGB.
    rgb = bytearray(width * height * 3)
    stride = width * 4
    for row in range(height):
        line = data[row * img.bytes_per_line:row * img.bytes_per_line + stride]
        out = row * width * 3
        rgb[out:out + width * 3:3] = line[2::4]
        rgb[out + 1:out + width * 3:3] = line[1::4]
        rgb[out + 2:out + width * 3:3] = line[0::4]
    return Shot(x, y, width, height, bytes(rgb))
