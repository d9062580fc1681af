#!/usr/bin/python3
"""Times the program as a user sees it, on a real X server.

Starts Xvfb with the openbox window manager on a display of its own, then
  - start-up: starts the program and the one-label baseline in alternating
    runs and times each from the start of the process to the first pixels of
    its window on the screen (the DAMAGE extension reports them);
  - Draw: presses the controller's Draw button through XTEST and times the
    press to the first change of the picture window's pixels, the first press
    after a start and the later ones apart.

Usage: screen_times.py PROGRAM BASELINE [--starts N] [--runs N] [--presses N]
"""
import argparse
import os
import select
import statistics
import subprocess
import sys
import time

from Xlib import X, Xatom, display as xdisplay
from Xlib.error import XError
from Xlib.ext import damage, xtest

CONTROLLER = "こんとろーら"
PICTURE = "SORAMIKA-03"
WAITING = "待ってね"
BASELINE = "label-baseline"
# The centre of btnDraw in the controller's client area.
DRAW_BUTTON = (224 + 75 // 2, 8 + 25 // 2)
# Large enough that the centred waiting window stays clear of the picture.
SCREEN = "1600x1200x24"


class Screen:
    """Xvfb and openbox on a free display."""

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", SCREEN, "-nolisten", "tcp"],
            pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            sys.exit("Xvfb did not start")
        self.name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb")
        for key in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "XAUTHORITY"):
            self.env.pop(key, None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        d = xdisplay.Display(self.name)
        check = d.intern_atom("_NET_SUPPORTING_WM_CHECK")
        deadline = time.monotonic() + 10
        while d.screen().root.get_full_property(check, X.AnyPropertyType) is None:
            if time.monotonic() > deadline:
                sys.exit("openbox did not start")
            time.sleep(0.05)
        d.close()
        time.sleep(0.3)

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            p.wait()


class Watcher:
    """An X connection that follows every new top-level window: its title,
    its mapping and the damage to its pixels."""

    def __init__(self, name):
        self.d = xdisplay.Display(name)
        # Windows may vanish between an event and a request about them; a
        # request with a reply raises instead.
        self.d.set_error_handler(lambda *args: None)
        self.d.damage_query_version()
        self.damage_event = self.d.extension_event.DamageNotify
        self.net_wm_name = self.d.intern_atom("_NET_WM_NAME")
        self.utf8 = self.d.intern_atom("UTF8_STRING")
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()
        self.windows = {}  # id -> [window, title, damage]

    def close(self):
        self.d.close()

    def follow(self, window):
        window.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
        self.windows[window.id] = [window, None, window.damage_create(damage.DamageReportNonEmpty)]
        self.read_title(window.id)

    def read_title(self, wid):
        entry = self.windows[wid]
        try:
            prop = entry[0].get_full_property(self.net_wm_name, self.utf8)
            if prop is None:
                prop = entry[0].get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        except XError:
            return
        if prop is not None:
            value = prop.value
            entry[1] = value.decode("utf-8", "replace") if isinstance(value, bytes) else value

    def title(self, wid):
        entry = self.windows.get(wid)
        return entry[1] if entry else None

    def find(self, title):
        for wid, entry in self.windows.items():
            if entry[1] == title:
                return entry[0]
        return None

    def viewable(self, title):
        window = self.find(title)
        try:
            return window is not None and window.get_attributes().map_state == X.IsViewable
        except XError:
            return False

    def next(self, deadline):
        """The next event and the time it was read, or None at the deadline.
        Keeps the followed windows and their titles up to date, and re-arms
        the damage of the window an event reports."""
        while True:
            if self.d.pending_events():
                ev = self.d.next_event()
                now = time.monotonic()
                if ev.type == X.CreateNotify and ev.parent == self.root:
                    self.follow(ev.window)
                elif ev.type == X.PropertyNotify and ev.window.id in self.windows and \
                        ev.atom in (self.net_wm_name, Xatom.WM_NAME):
                    self.read_title(ev.window.id)
                elif ev.type == self.damage_event and ev.drawable.id in self.windows:
                    self.d.damage_subtract(ev.damage)
                return ev, now
            left = deadline - time.monotonic()
            if left <= 0:
                return None, None
            select.select([self.d.fileno()], [], [], left)

    def wait_painted(self, title, deadline):
        """Time of the first damage to the window of that title."""
        while True:
            ev, now = self.next(deadline)
            if ev is None:
                return None
            if ev.type == self.damage_event and self.title(ev.drawable.id) == title:
                return now

    def drain(self, seconds):
        deadline = time.monotonic() + seconds
        while self.next(deadline)[0] is not None:
            pass


def start(screen, program):
    return subprocess.Popen([program], env=screen.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop(process):
    process.terminate()
    process.wait()


def time_start_up(screen, program, title):
    w = Watcher(screen.name)
    started = time.monotonic()
    p = start(screen, program)
    shown = w.wait_painted(title, started + 20)
    stop(p)
    w.drain(0.3)
    w.close()
    if shown is None:
        sys.exit(f"{program}: no window titled {title} on the screen")
    return (shown - started) * 1000


def picture_pixels(window):
    return window.get_image(0, 0, 640, 400, X.ZPixmap, 0xFFFFFFFF).data


def time_draws(screen, program, presses):
    """Milliseconds from each press of Draw to the picture's change on the
    screen, the first press after the start first; and in how many presses
    the waiting window was mapped."""
    w = Watcher(screen.name)
    p = start(screen, program)
    deadline = time.monotonic() + 20
    while not all(w.viewable(title) for title in (CONTROLLER, PICTURE)):
        if w.next(min(deadline, time.monotonic() + 0.05))[0] is None and \
                time.monotonic() > deadline:
            sys.exit(f"{program}: the controller and the picture window are not on the screen")
    w.drain(0.5)
    controller, picture = w.find(CONTROLLER), w.find(PICTURE)
    at = w.root.translate_coords(controller, *DRAW_BUTTON)
    xtest.fake_input(w.d, X.MotionNotify, x=at.x, y=at.y)
    w.d.sync()
    w.drain(0.3)

    times = []
    mapped = 0
    before = picture_pixels(picture)
    for _ in range(presses):
        waiting_seen = False
        pressed = time.monotonic()
        xtest.fake_input(w.d, X.ButtonPress, 1)
        xtest.fake_input(w.d, X.ButtonRelease, 1)
        w.d.flush()
        deadline = pressed + 10
        changed = None
        while changed is None:
            ev, now = w.next(deadline)
            if ev is None:
                sys.exit("the picture did not change after Draw")
            if ev.type == X.MapNotify and w.title(ev.window.id) == WAITING:
                waiting_seen = True
            if ev.type == w.damage_event and ev.drawable.id == picture.id:
                pixels = picture_pixels(picture)
                if pixels != before:
                    changed, before = now, pixels
        times.append((changed - pressed) * 1000)
        # What the press set going (the waiting window's hiding) ends here.
        deadline = time.monotonic() + 0.25
        while True:
            ev, _ = w.next(deadline)
            if ev is None:
                break
            if ev.type == X.MapNotify and w.title(ev.window.id) == WAITING:
                waiting_seen = True
        mapped += waiting_seen
    stop(p)
    w.drain(0.3)
    w.close()
    return times, mapped


def summary(values):
    return (f"median {statistics.median(values):.1f}, min {min(values):.1f}, "
            f"max {max(values):.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("baseline")
    parser.add_argument("--runs", type=int, default=15, help="start-ups of each program")
    parser.add_argument("--starts", type=int, default=5, help="program starts for Draw")
    parser.add_argument("--presses", type=int, default=20, help="Draw presses per start")
    args = parser.parse_args()

    screen = Screen()
    try:
        ours, theirs = [], []
        for _ in range(args.runs):
            ours.append(time_start_up(screen, args.program, CONTROLLER))
            theirs.append(time_start_up(screen, args.baseline, BASELINE))
        ratio = statistics.median(ours) / statistics.median(theirs)
        print(f"== Start-up to the first window on the screen (ms, {args.runs} alternating runs"
              f" each; Xvfb {SCREEN} + openbox)")
        print(f"program (controller): {summary(ours)}")
        print(f"one-label baseline:   {summary(theirs)}")
        print(f"ratio of the medians: {ratio:.2f}")

        first, later, mapped = [], [], 0
        for _ in range(args.starts):
            times, m = time_draws(screen, args.program, args.presses)
            first.append(times[0])
            later.extend(times[1:])
            mapped += m
        print(f"== Draw press to the new picture on the screen (ms, XTEST press, DAMAGE;"
              f" {args.starts} starts of {args.presses} presses)")
        print(f"first press after the start: {summary(first)}")
        if later:
            print(f"later presses:               {summary(later)}")
        print(f"waiting window mapped in {mapped} of {args.starts * args.presses} presses")
    finally:
        screen.close()


if __name__ == "__main__":
    main()
