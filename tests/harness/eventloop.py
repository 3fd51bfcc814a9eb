"""How long a window's program takes to handle an event: a _NET_WM_PING sent
to one of its windows comes back (to the root window) only once the
program's GUI thread has handled it, so the round trip is the time its
event loop leaves events waiting. Talks X through libxcb (ctypes), like the
program itself, on $DISPLAY."""

import ctypes
import struct
import time

_xcb = ctypes.CDLL("libxcb.so.1")
_libc = ctypes.CDLL(None)


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class _ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


_xcb.xcb_connect.restype = ctypes.c_void_p
_xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
_xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
_xcb.xcb_get_setup.restype = ctypes.c_void_p
_xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
_xcb.xcb_setup_roots_iterator.restype = _ScreenIterator
_xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
_xcb.xcb_intern_atom.restype = _Cookie
_xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p]
_xcb.xcb_intern_atom_reply.restype = ctypes.c_void_p
_xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, _Cookie, ctypes.c_void_p]
_xcb.xcb_change_window_attributes.restype = _Cookie
_xcb.xcb_change_window_attributes.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32,
                                              ctypes.c_void_p]
_xcb.xcb_send_event.restype = _Cookie
_xcb.xcb_send_event.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32,
                                ctypes.c_char_p]
_xcb.xcb_flush.argtypes = [ctypes.c_void_p]
_xcb.xcb_poll_for_event.restype = ctypes.c_void_p
_xcb.xcb_poll_for_event.argtypes = [ctypes.c_void_p]
_xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
_libc.free.argtypes = [ctypes.c_void_p]

_CW_EVENT_MASK = 1 << 11
_STRUCTURE_NOTIFY = 1 << 17
_CLIENT_MESSAGE = 33


class Pinger:
    """Pings one window; ping() gives the round trip in seconds."""

    def __init__(self, window):
        self.conn = _xcb.xcb_connect(None, None)
        if not self.conn or _xcb.xcb_connection_has_error(self.conn):
            raise RuntimeError("cannot reach the X server")
        self.window = int(window)
        screen = _xcb.xcb_setup_roots_iterator(_xcb.xcb_get_setup(self.conn))
        self.root = ctypes.c_uint32.from_address(screen.data).value
        self.protocols = self._atom(b"WM_PROTOCOLS")
        self.ping_atom = self._atom(b"_NET_WM_PING")
        # The answer goes to the root window, to whoever listens there for
        # its structure.
        mask = ctypes.c_uint32(_STRUCTURE_NOTIFY)
        _xcb.xcb_change_window_attributes(self.conn, self.root, _CW_EVENT_MASK, ctypes.byref(mask))
        _xcb.xcb_flush(self.conn)
        self.stamp = 1

    def _atom(self, name):
        reply = _xcb.xcb_intern_atom_reply(self.conn, _xcb.xcb_intern_atom(self.conn, 0, len(name), name),
                                           None)
        if not reply:
            raise RuntimeError("no atom " + name.decode())
        atom = ctypes.c_uint32.from_address(reply + 8).value
        _libc.free(reply)
        return atom

    def ping(self, timeout=60.0):
        self.stamp += 1
        event = struct.pack("<BBHII5I", _CLIENT_MESSAGE, 32, 0, self.window, self.protocols,
                            self.ping_atom, self.stamp, self.window, 0, 0)
        sent = time.monotonic()
        _xcb.xcb_send_event(self.conn, 0, self.window, 0, event)
        _xcb.xcb_flush(self.conn)
        while time.monotonic() - sent < timeout:
            ev = _xcb.xcb_poll_for_event(self.conn)
            if not ev:
                time.sleep(0.002)
                continue
            raw = ctypes.string_at(ev, 32)
            _libc.free(ev)
            kind, _, _, window, mtype, proto, stamp = struct.unpack("<BBHIIII", raw[:20])
            if (kind & 0x7f == _CLIENT_MESSAGE and window == self.root and mtype == self.protocols
                    and proto == self.ping_atom and stamp == self.stamp):
                return time.monotonic() - sent
        raise AssertionError("no answer to the ping within %.0f s" % timeout)

    def close(self):
        _xcb.xcb_disconnect(self.conn)
