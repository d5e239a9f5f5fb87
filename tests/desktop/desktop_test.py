#!/usr/bin/env python3
"""Velto's own program on a desktop: an X server of its own, the openbox window manager and Mesa's
OpenGL. Starts Velto as a person does, in both modes, with and without --fullscreen, checks what the
window manager shows, searches, edits a title, switches the mode with the keys, closes the window
through the window manager and reads the library file back on its own.

Every check waits for the state it looks for, within bounds a slow machine meets. Exit code 77 (a
skip) only when the X server or the window manager is not installed.

Environment: VELTO_DESKTOP_STARTS (full-screen starts per mode under the window manager, default 2),
VELTO_DESKTOP_DISPLAY (the display number to use instead of the first free one from 140),
VELTO_DESKTOP_GRABS (a folder that receives a picture of each state checked).
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

SCREEN = (1920, 1080)
WINDOWED = (1280, 720)
TOOLS = ["Xvfb", "openbox", "xprop", "xwininfo", "xdotool", "wmctrl"]
# Generous: a machine four times slower than a loaded 2-core one still meets each of them.
START_BOUND = 120.0
STATE_BOUND = 60.0
EXIT_BOUND = 60.0


class Failure(Exception):
    pass


def ends_with_the_test():
    """Run in each child before it starts: the child gets SIGTERM when the test ends in any way, even
    killed by CTest's timeout, so no X server or Velto outlives it."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def wait_for(what, check, bound=STATE_BOUND, every=0.05):
    """Polls `check` until it gives a true value, which it returns; fails after `bound` seconds."""
    deadline = time.monotonic() + bound
    last = None
    while True:
        try:
            last = check()
        except subprocess.CalledProcessError as error:
            last = error
        if last and not isinstance(last, Exception):
            return last
        if time.monotonic() > deadline:
            raise Failure(f"waited {bound:.0f} s for {what}; last seen: {last!r}")
        time.sleep(every)


def stop(process, bound=10.0):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(bound)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Desktop:
    """An Xvfb display of its own, and openbox on it when asked for."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.xvfb = None
        self.wm = None
        self.env = None

    def start_display(self):
        forced = os.environ.get("VELTO_DESKTOP_DISPLAY")
        numbers = [int(forced)] if forced else range(140, 400)
        for number in numbers:
            if not forced and (os.path.exists(f"/tmp/.X{number}-lock") or
                               os.path.exists(f"/tmp/.X11-unix/X{number}")):
                continue
            log = open(os.path.join(self.scratch, f"xvfb-{number}.log"), "w")
            self.xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp",
                 "-noreset"], stdout=log, stderr=subprocess.STDOUT, preexec_fn=ends_with_the_test)
            self.env = dict(os.environ, DISPLAY=f":{number}")
            try:
                # Another server taking the number first makes this one end: the lock names the owner.
                wait_for(f"the X server on :{number}", lambda: self._serving(number), bound=START_BOUND)
                return number
            except Failure:
                if self.xvfb.poll() is None or forced:
                    raise
        raise Failure("no free display number")

    def _serving(self, number):
        if self.xvfb.poll() is not None:
            raise Failure(f"the X server on :{number} ended")
        try:
            with open(f"/tmp/.X{number}-lock") as lock:
                if int(lock.read().strip() or 0) != self.xvfb.pid:
                    return False
        except (OSError, ValueError):
            return False
        return self.run(["xprop", "-root", "-len", "0"]) is not None

    def run(self, argv):
        return subprocess.run(argv, env=self.env, check=True, capture_output=True, text=True, timeout=60).stdout

    def start_window_manager(self):
        config = os.path.join(self.scratch, "config")
        os.makedirs(config, exist_ok=True)
        env = dict(self.env, XDG_CONFIG_HOME=config)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(self.scratch, "openbox.log"), "w"),
                                   preexec_fn=ends_with_the_test)
        wait_for("openbox to manage the screen", lambda: self.wm.poll() is None and
                 "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), bound=START_BOUND)

    def close(self):
        stop(self.wm)
        stop(self.xvfb)


class Velto:
    """One run of the program, its "ready" line and its log."""

    def __init__(self, desktop, binary, data_dir, args, name):
        self.desktop = desktop
        self.log_path = os.path.join(desktop.scratch, name + ".log")
        env = dict(desktop.env, QT_QPA_PLATFORM="xcb", VELTO_NO_SYNC="1", VELTO_NO_KEYCHAIN="1",
                   VELTO_NO_SOUND="1", VELTO_NO_TRAILERS="1", VELTO_LOG="info,velto::ui=debug", NO_COLOR="1",
                   HOME=desktop.scratch, XDG_CONFIG_HOME=os.path.join(desktop.scratch, "config"))
        for offscreen in ("QT_QUICK_BACKEND", "QSG_RHI_BACKEND"):
            env.pop(offscreen, None)
        self.process = subprocess.Popen([binary, "--data-dir", data_dir, "--print-when-ready"] + args, env=env,
                                        stdout=subprocess.PIPE, stderr=open(self.log_path, "w"), text=True,
                                        preexec_fn=ends_with_the_test)
        self.ready = threading.Event()
        self.output = []
        threading.Thread(target=self._read_output, daemon=True).start()
        self.window = None

    def _read_output(self):
        for line in self.process.stdout:
            self.output.append(line)
            if line == "ready\n":
                self.ready.set()

    def log(self):
        with open(self.log_path) as log:
            return log.read()

    def wait_ready(self):
        wait_for("\"ready\"", lambda: self.ready.is_set() or self.process.poll() is not None, bound=START_BOUND)
        if not self.ready.is_set():
            raise Failure(f"Velto ended ({self.process.returncode}) before it was ready:\n{self.log()}")
        self.window = wait_for("Velto's window", self._find_window)
        return self

    def _find_window(self):
        # The toolkit also makes a 1 x 1 leader window and a hidden selection owner for the process.
        for window in self.desktop.run(["xdotool", "search", "--pid", str(self.process.pid)]).split():
            info = self.desktop.run(["xwininfo", "-id", window])
            if "IsViewable" in info and not re.search(r"Width:\s+1\n", info):
                return window
        return None

    def geometry(self):
        text = self.desktop.run(["xwininfo", "-id", self.window])
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", text).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def states(self):
        return self.desktop.run(["xprop", "-id", self.window, "_NET_WM_STATE"])

    def activate(self):
        self.desktop.run(["xdotool", "windowactivate", "--sync", self.window])

    def key(self, *keys):
        self.desktop.run(["xdotool", "key", "--clearmodifiers"] + list(keys))

    def type(self, text):
        self.desktop.run(["xdotool", "type", "--delay", "30", text])

    def wait_log(self, what, pattern, after=0):
        """Waits for a log line matching `pattern` past offset `after`; returns the match."""
        return wait_for(what, lambda: re.search(pattern, self.log()[after:], re.M))

    def grab(self, tool, name):
        folder = os.environ.get("VELTO_DESKTOP_GRABS") or self.desktop.scratch
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name + ".png")
        self.desktop.run([tool, "grab", self.window, path])
        return path

    def close_by_window_manager(self):
        # The window manager's close asks the window with WM_DELETE_WINDOW, as its close button does.
        self.desktop.run(["wmctrl", "-i", "-c", self.window])
        return self.wait_exit()

    def wait_exit(self):
        try:
            code = self.process.wait(EXIT_BOUND)
        except subprocess.TimeoutExpired:
            raise Failure(f"Velto did not end within {EXIT_BOUND:.0f} s of the close")
        if code != 0:
            raise Failure(f"Velto ended with {code}:\n{self.log()}")

    def end(self):
        stop(self.process)


def covers_screen(velto):
    return velto.geometry() == (0, 0) + SCREEN


def check_full_screen_under_manager(velto, tool, name):
    """The window manager's state holds and the window covers the screen."""
    velto.wait_ready()
    try:
        wait_for(f"{name}: _NET_WM_STATE_FULLSCREEN and the whole screen",
                 lambda: "_NET_WM_STATE_FULLSCREEN" in velto.states() and covers_screen(velto))
    except Failure as failure:
        raise Failure(f"{failure}: {velto.states().strip()} at {velto.geometry()}")
    # Still so once Velto has answered a key, well after the start's own requests reached openbox.
    mark = len(velto.log())
    velto.activate()
    velto.key("Down")
    velto.wait_log("the key's action", r"action action=\w+", after=mark)
    if "_NET_WM_STATE_FULLSCREEN" not in velto.states() or not covers_screen(velto):
        raise Failure(f"{name}: full screen was lost: {velto.states().strip()} {velto.geometry()}")
    velto.grab(tool, name)


def check_bare_full_screen(desktop, args, data_dir, name):
    velto = Velto(desktop, args.velto, data_dir, ["--fullscreen", "--mode", "play"], name)
    try:
        velto.wait_ready()
        if not covers_screen(velto):
            raise Failure(f"{name}: with no window manager the window is at {velto.geometry()} when ready")
        velto.grab(args.tool, name)
        # The session's end (SIGTERM) closes Velto as its window's close does.
        velto.process.send_signal(signal.SIGTERM)
        velto.wait_exit()
    finally:
        velto.end()


def check_framed_window(velto):
    """Without --fullscreen the window manager frames the window at the size it asks for."""
    velto.wait_ready()
    wait_for("a framed window at 1280 x 720",
             lambda: velto.geometry()[2:] == WINDOWED and "FULLSCREEN" not in velto.states()
             and "_NET_FRAME_EXTENTS" in velto.desktop.run(["xprop", "-id", velto.window]))


def titles(library):
    with sqlite3.connect(f"file:{library}?mode=ro", uri=True) as conn:
        return [row[0] for row in conn.execute("SELECT title FROM games ORDER BY id")]


def read_alone(library, scratch):
    """A copy of the library file by itself, as a person backing it up makes one."""
    alone = os.path.join(scratch, "copy")
    shutil.rmtree(alone, ignore_errors=True)
    os.makedirs(alone)
    shutil.copy(library, os.path.join(alone, os.path.basename(library)))
    return titles(os.path.join(alone, os.path.basename(library)))


def check_log_closed(library):
    wal = library + "-wal"
    if os.path.exists(wal) and os.path.getsize(wal) > 0:
        raise Failure(f"the close left {os.path.getsize(wal)} bytes in {os.path.basename(wal)}")


def searchable_title(library):
    """Gives one game a title whose every typed prefix finds that game alone, so that whichever of
    the search's answers the table shows when Enter comes, the game in its first row is that one."""
    with sqlite3.connect(library) as conn:
        rows = conn.execute("SELECT id, title FROM games ORDER BY id").fetchall()
        starts = {word[0].lower() for _, title in rows for word in re.findall(r"\w+", title)}
        free = next(c for c in "qxzjkvwyubcdefghilmnoprst0123456789" if c not in starts)
        title = free.upper() + "vx Desktop Search"
        conn.execute("UPDATE games SET title = ?, sort_title = ? WHERE id = ?", (title, title.lower(), rows[-1][0]))
    return title


def person_session(desktop, args, data_dir, library):
    """Manage mode in a window: search, edit a title, switch to Play, close, read the file back."""
    wanted = searchable_title(library)
    before = titles(library)
    new_title = "Desktop Edited Title"

    velto = Velto(desktop, args.velto, data_dir, ["--mode", "manage"], "manage-window")
    try:
        check_framed_window(velto)
        velto.activate()
        velto.grab(args.tool, "manage-window")

        # The search: "/" goes to the field, and the typed text filters the table to the one game.
        mark = len(velto.log())
        velto.key("slash")
        velto.wait_log("the search key's action", r"action action=Search", after=mark)
        velto.type(wanted.split()[0])
        velto.wait_log("the search's answer", r"browse took \d+ ms", after=mark)
        velto.grab(args.tool, "manage-search")

        # The edit: Down goes to the table, Enter opens its first game's title in the editor, Ctrl+S
        # keeps the typed one; Escape goes back to the table and clears the search.
        mark = len(velto.log())
        velto.key("Down", "Return")
        velto.wait_log("the editor's opening", r"action action=Confirm", after=mark)
        velto.key("ctrl+a")
        velto.type(new_title)
        velto.key("ctrl+s", "Escape", "Escape")
        # The first Escape is the editor's own when the focus is still in a field; the second is the
        # table's either way.
        velto.wait_log("the table's Escape", r"action action=Back", after=mark)

        # The mode switch: "m" in the table turns to Play, whose picture is not the table's.
        manage = velto.grab(args.tool, "manage-before-switch")
        mark = len(velto.log())
        velto.key("m")
        velto.wait_log("the mode key's action", r"action action=Menu", after=mark)
        differs = lambda: float(desktop.run([args.tool, "differ", manage, velto.grab(args.tool, "play-after-switch")]))
        wait_for("Play mode's picture", lambda: differs() > 0.3, every=0.5)

        velto.close_by_window_manager()
    finally:
        velto.end()

    check_log_closed(library)
    after = read_alone(library, desktop.scratch)
    expected = [new_title if title == wanted else title for title in before]
    if after != expected:
        raise Failure(f"a copy of library.db alone does not hold the edit of {wanted!r} to {new_title!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velto", required=True)
    parser.add_argument("--tool", required=True)
    args = parser.parse_args()
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/setup.sh installs them)")
        return 77
    starts = int(os.environ.get("VELTO_DESKTOP_STARTS", "2"))
    # A stop from outside still runs the clean-up below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    began = time.monotonic()
    scratch = tempfile.mkdtemp(prefix="velto-desktop-")
    desktop = Desktop(scratch)
    try:
        number = desktop.start_display()
        data_dir = os.path.join(scratch, "data")
        os.makedirs(data_dir)
        library = os.path.join(data_dir, "library.db")
        subprocess.run([args.tool, "library", library, "60"], check=True)

        # No window manager: the window covers the screen by itself, and "ready" comes from a frame
        # at that size, so the window has it by the time the line is read.
        check_bare_full_screen(desktop, args, data_dir, "bare-fullscreen")
        check_log_closed(library)

        desktop.start_window_manager()
        for mode in ("manage", "play"):
            for start in range(starts):
                name = f"{mode}-fullscreen-{start + 1}"
                velto = Velto(desktop, args.velto, data_dir, ["--fullscreen", "--mode", mode], name)
                try:
                    check_full_screen_under_manager(velto, args.tool, name)
                    velto.close_by_window_manager()
                finally:
                    velto.end()

        # Play mode in a window; Manage mode's window is the person's session below.
        velto = Velto(desktop, args.velto, data_dir, ["--mode", "play"], "play-window")
        try:
            check_framed_window(velto)
            velto.grab(args.tool, "play-window")
            velto.close_by_window_manager()
        finally:
            velto.end()
        person_session(desktop, args, data_dir, library)

        # A window manager killed outright leaves its check window's name on the screen, with no
        # window behind it: nobody keeps the full-screen state, and the window covers the screen itself.
        desktop.wm.kill()
        desktop.wm.wait()
        desktop.wm = None
        if "window id" in desktop.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]):
            check_bare_full_screen(desktop, args, data_dir, "stale-manager-fullscreen")
    except (Failure, subprocess.SubprocessError, OSError) as failure:
        print(f"FAILED: {failure}\n(logs in {scratch})")
        return 1
    finally:
        desktop.close()
    print(f"passed on :{number} in {time.monotonic() - began:.1f} s")
    shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
