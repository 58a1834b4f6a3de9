"""A private desktop for the end-to-end tests, and the client running on it.

Desktop: an Xvfb server with openbox, trayer as the notification area, a
PulseAudio daemon with a null sink, private XDG folders whose default web
browser records its arguments, and the demo site on a free loopback port. The
client is built for the site's usual host (qelto.localhost:8400); its requests
reach the test's own demo site through the proxy setting, so a demo site a
developer runs on port 8400 is never touched.

Client: a copy of the built qelto-client under a chosen file name, started
with the desktop's environment, and the ways a user sees it: its windows by
title, their geometry and state, the pixels on the screen, the sound server's
mute, the files it wrote.
"""

import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import time

SOURCE_DIR = os.environ.get("QELTO_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
BINARY_DIR = os.environ.get("QELTO_BINARY_DIR", os.path.join(SOURCE_DIR, "build"))
SUPPORT = os.path.join(SOURCE_DIR, "tests/support")
CONVERT = "/usr/bin/convert"

# The window scale the client runs at (GDK_SCALE): the client counts logical pixels, the X server,
# xdotool and screenshots scale × scale as many. The screen is 1600 × 1200 logical pixels at any scale.
SCALE = int(os.environ.get("GDK_SCALE") or 1)
SCREEN_SIZE = (1600 * SCALE, 1200 * SCALE)

CLIENT_TITLE = "qeltoVantor微端"
SITE_HOST = "qelto.localhost:8400"
MESSAGE_BOX_TITLE = "信息："


def wait_until(predicate, what, timeout=20.0, interval=0.1):
    """Polls until predicate() gives a true value and returns it; fails at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def wait_steady(value, what, accept=lambda v: True, quiet=1.0, timeout=20.0, interval=0.1):
    """Polls value() until it gives an accepted value that stays the same for `quiet` seconds and returns it.

    A window on its way to new bounds can pass through others first (the window manager reports a frame in
    steps, and the client follows each step), so a single matching sample may not be where it ends up; the
    quiet time is longer than the client's own time for settling a window's geometry.
    """
    deadline = time.monotonic() + timeout
    last, since = None, None
    while True:
        v = value()
        now = time.monotonic()
        if not accept(v):
            since = None
        elif since is None or v != last:
            since = now
        elif now - since >= quiet:
            return v
        last = v
        if now > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s (last seen %r)" % (timeout, what, v))
        time.sleep(interval)


def run(args, env, check=True, timeout=30):
    result = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr.strip()))
    return result.stdout


class Desktop:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="qelto-e2e-")
        self.prefix = os.path.join(self.root, "x")
        self.pulse_prefix = os.path.join(self.root, "pulse")
        self.processes = []
        self.env = {}

    # ---- set-up and tear-down -----------------------------------------------------

    def start(self):
        base = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "http_proxy",
                                                                "https_proxy", "no_proxy", "all_proxy")}
        run([os.path.join(SUPPORT, "xserver-start.sh"), self.prefix, "openbox"],
            dict(base, QELTO_SCREEN_SIZE="%dx%d" % SCREEN_SIZE), timeout=60)
        with open(self.prefix + ".display") as f:
            display = ":" + f.readline().strip()
        base["DISPLAY"] = display
        run([os.path.join(SUPPORT, "pulseaudio-start.sh"), self.pulse_prefix], base, timeout=60)
        self.env = dict(base)
        self.env.update({
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            "XDG_RUNTIME_DIR": self.pulse_prefix + ".runtime",
            "HOME": self.path("home"),
            "XDG_DATA_HOME": self.path("home/.local/share"),
            "XDG_CONFIG_HOME": self.path("home/.config"),
            "XDG_CACHE_HOME": self.path("home/.cache"),
            "QELTO_RECORD_DIR": self.path("records"),
            "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
        })
        for d in ("home/Desktop", "home/.local/share/applications", "home/.config", "home/.cache", "records",
                  "bin"):
            os.makedirs(self.path(d), exist_ok=True)
        self.start_tray()
        self.install_recording_browser()
        self.start_site()

    def path(self, relative):
        return os.path.join(self.root, relative)

    def start_tray(self):
        tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                                 "--heighttype", "pixel", "--height", "32", "--transparent", "false", "--tint",
                                 "0xffffff", "--SetDockType", "true", "--expand", "false"],
                                env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        self.processes.append(tray)
        wait_until(lambda: self.tray_window(), "trayer on the display")

    def install_recording_browser(self):
        recorder = os.path.join(SUPPORT, "record-args.sh")
        if not os.path.exists(recorder):  # the project's recorder, else an equivalent of our own
            recorder = self.path("bin/record-args.sh")
            with open(recorder, "w") as f:
                f.write("#!/bin/sh\nout=$(mktemp \"$QELTO_RECORD_DIR/call.XXXXXX\") || exit 1\n"
                        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >\"$out.part\"\n"
                        "mv \"$out.part\" \"$out.args\"\nrm -f \"$out\"\n")
            os.chmod(recorder, 0o755)
        types = ["x-scheme-handler/http", "x-scheme-handler/https", "text/html"]
        with open(self.path("home/.local/share/applications/qelto-test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recording Browser\nNoDisplay=true\n"
                    "Exec=\"%s\" %%u\nMimeType=%s;\n" % (recorder, ";".join(types)))
        with open(self.path("home/.config/mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join("%s=qelto-test-browser.desktop\n" % t for t in types))

    def start_site(self):
        port_file = self.path("site.port")
        self.site_log = self.path("site.log")
        open(self.site_log, "w").close()
        site = subprocess.Popen(["python3", "-B", os.path.join(SOURCE_DIR, "demo-site/server.py"), "--port", "0",
                                 "--port-file", port_file, "--log", self.site_log],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(site)
        wait_until(lambda: os.path.exists(port_file), "the demo site's port")
        with open(port_file) as f:
            self.site_port = int(f.read())
        # Every request of the client's web views goes to this site, whatever its host.
        self.env["http_proxy"] = "http://127.0.0.1:%d" % self.site_port
        self.env["no_proxy"] = ""

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        subprocess.run([os.path.join(SUPPORT, "xserver-stop.sh"), self.pulse_prefix], capture_output=True)
        subprocess.run([os.path.join(SUPPORT, "xserver-stop.sh"), self.prefix], capture_output=True)
        shutil.rmtree(self.root, ignore_errors=True)

    # ---- what the user sees -------------------------------------------------------

    def x(self, *args, check=True):
        return run(["xdotool"] + [str(a) for a in args], self.env, check=check)

    def tray_window(self):
        out = run(["xwininfo", "-root", "-tree"], self.env, check=False)
        m = re.search(r"^\s+(0x[0-9a-f]+) \"trayer\"", out, re.M)
        return m.group(1) if m else None

    def tray_icons(self):
        """The visible windows the notification area holds that carry the client's name (its icons)."""
        panels = self.windows("^panel$")
        if not panels:
            return []
        px, py, pw, ph = self.geometry(panels[0])
        icons = []
        for w in self.windows("^%s$" % CLIENT_TITLE):
            g = self.geometry(w)
            if g and px <= g[0] < px + pw and py <= g[1] < py + ph:
                icons.append(w)
        return icons

    def viewable_top_windows(self):
        """The root window's children that are viewable, as {id: (x, y, width, height)}."""
        out = run(["xwininfo", "-root", "-children"], self.env, check=False)
        found = {}
        for m in re.finditer(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", out, re.M):
            window = m.group(1)
            state = run(["xwininfo", "-id", window], self.env, check=False)
            if "IsViewable" in state:
                found[window] = self.geometry(window)
        return found

    def windows(self, name_pattern, visible=True):
        args = ["search"] + (["--onlyvisible"] if visible else []) + ["--name", name_pattern]
        return self.x(*args, check=False).split()

    def window_name(self, window):
        return self.x("getwindowname", window, check=False).rstrip("\n")

    def geometry(self, window):
        """(x, y, width, height) of a window's client area on the screen."""
        out = run(["xwininfo", "-id", str(window)], self.env, check=False)
        values = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"), ("w", "Width"),
                           ("h", "Height")):
            m = re.search(r"^\s*%s:\s+(-?\d+)" % label, out, re.M)
            if not m:
                return None
            values[key] = int(m.group(1))
        return (values["x"], values["y"], values["w"], values["h"])

    def frame_geometry(self, window):
        """(x, y, width, height) of the window with its frame, from the window manager's extents."""
        x, y, w, h = self.geometry(window)
        out = run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], self.env, check=False)
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        left, right, top, bottom = (int(v) for v in m.groups()) if m else (0, 0, 0, 0)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def window_state(self, window):
        out = run(["xprop", "-id", window, "WM_STATE", "_NET_WM_STATE"], self.env, check=False)
        if "Iconic" in out:
            return "iconic"
        if "Normal" in out:
            return "normal"
        return "withdrawn"

    def has_decorations(self, window):
        out = run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], self.env, check=False)
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        return bool(m) and any(int(v) > 0 for v in m.groups())

    def screen_size(self):
        out = self.x("getdisplaygeometry")
        w, h = out.split()
        return int(w), int(h)

    def pixel(self, x, y, png=None):
        """The screen's colour at (x, y) as an (r, g, b) tuple."""
        png = png or self.screenshot("pixel.png")
        out = run([CONVERT, png, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"], self.env)
        m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
        return tuple(int(v) for v in m.groups())

    def screenshot(self, name, window=None):
        out = self.path(name) if not os.path.isabs(name) else name
        args = [os.path.join(BINARY_DIR, "tests/support/screenshot"), out] + ([window] if window else [])
        run(args, self.env)
        return out

    def muted(self):
        out = run(["pactl", "get-sink-mute", "@DEFAULT_SINK@"], self.env)
        return "yes" in out

    def set_muted(self, on):
        run(["pactl", "set-sink-mute", "@DEFAULT_SINK@", "1" if on else "0"], self.env)

    def site_requests(self):
        with open(self.site_log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def recorded_calls(self):
        calls = []
        for name in sorted(glob.glob(self.path("records/*.args")), key=os.path.getmtime):
            with open(name, "rb") as f:
                calls.append([a.decode() for a in f.read().split(b"\0")[:-1]])
        return calls

    def clear_records(self):
        for name in glob.glob(self.path("records/*")):
            os.unlink(name)
        open(self.site_log, "w").close()

    def focus_other_application(self):
        """Starts a small application of another process and gives it the keyboard; returns its window."""
        other = subprocess.Popen(["xmessage", "-name", "other-app", "-geometry", "300x100+10+10", "another application"],
                                 env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(other)
        window = wait_until(lambda: (self.windows("^other-app$") or [None])[0], "another application's window")
        self.x("windowactivate", "--sync", window, check=False)
        return window


def expected_terminal_id(machine_code):
    return hashlib.md5(("%d" % machine_code + "qelto#").encode()).hexdigest()[8:24]


class Client:
    """The real client under a file name of the test's choice."""

    def __init__(self, desktop, file_name="qelto-client_e2e"):
        self.desktop = desktop
        self.folder = desktop.path("bin")
        self.program = os.path.join(self.folder, file_name)
        # Copied beside and renamed over: a copy still running from a story before keeps its file.
        shutil.copy2(os.path.join(BINARY_DIR, "qelto-client"), self.program + ".new")
        os.replace(self.program + ".new", self.program)
        self.process = None

    def start(self):
        self.started_at = time.time()
        self.log = open(self.desktop.path("client.log"), "ab")
        self.process = subprocess.Popen([self.program], env=self.desktop.env, cwd=self.folder,
                                        stdout=self.log, stderr=self.log)
        return self

    def exited(self):
        return self.process.poll() is not None

    def wait_exit(self, timeout=20):
        wait_until(self.exited, "the client to end", timeout)
        return self.process.returncode

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self.log.close()

    # ---- windows ------------------------------------------------------------------

    def launcher(self, visible=True):
        """The launcher: the window with the client's title and the launcher's size (the tray icon carries
        the same title)."""
        for w in self.desktop.windows("^%s$" % CLIENT_TITLE, visible):
            g = self.desktop.geometry(w)
            if g and g[2:] == (1132 * SCALE, 599 * SCALE):
                return w
        return None

    def game_window(self, visible=True):
        found = self.desktop.windows("快捷键:F5刷新游戏", visible)
        return found[0] if found else None

    def message_box(self):
        found = self.desktop.windows("^%s$" % MESSAGE_BOX_TITLE)
        return found[0] if found else None

    def close_dialog(self):
        found = self.desktop.windows("^关闭$")
        return found[0] if found else None

    def wait_launcher(self, timeout=30):
        return wait_until(self.launcher, "the launcher window", timeout)

    def answer(self, ok, timeout=20):
        """Answers the message box shown now: OK, or Cancel (its default button)."""
        box = wait_until(self.message_box, "a message box", timeout)
        self.desktop.x("windowactivate", "--sync", box, check=False)
        self.desktop.x("key", *(["shift+Tab", "Return"] if ok else ["Return"]))
        wait_until(lambda: box not in self.desktop.windows("^%s$" % MESSAGE_BOX_TITLE), "the message box to close")
