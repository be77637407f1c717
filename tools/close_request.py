#!/usr/bin/env python3
"""close_request.py WINDOW: asks an X11 window to close, as its close button does.

Sends the window the WM_DELETE_WINDOW request of the WM_PROTOCOLS client message, which a window
manager sends when the user clicks the close button. Without a window manager (under Xvfb) this is
the way to close a game's window so that its close handler runs; `xdotool windowclose` instead
destroys the window behind the program's back. WINDOW is the window id, as `xdotool search`
prints it. Needs only Python 3 and the X11 client library (libX11.so.6).
"""
import ctypes
import sys

CLIENT_MESSAGE = 33  # the X11 event type


class ClientMessageEvent(ctypes.Structure):
    # XClientMessageEvent, padded to the size of an XEvent (24 longs).
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: close_request.py WINDOW")
    window = int(sys.argv[1], 0)
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("close_request.py: cannot open the display (is DISPLAY set?)")
    event = ClientMessageEvent(type=CLIENT_MESSAGE, window=window, format=32)
    event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    sent = x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XCloseDisplay(display)  # sends the request on its way
    if not sent:
        sys.exit("close_request.py: the request could not be sent")


if __name__ == "__main__":
    main()
