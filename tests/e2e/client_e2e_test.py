"""The real client against the demo site on a private desktop, driven like a user.

Each story starts the client afresh on the same desktop (Xvfb with openbox,
trayer, a PulseAudio null sink, the recording default browser) and reads what
a user would see: windows, their titles, places and states, screen pixels,
the sound server's mute, the site's request log, the browser recorder and the
files written.
"""

import os
import shutil
import signal
import subprocess
import sys
import time
import unittest
import urllib.request
from urllib.parse import parse_qs, urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (BINARY_DIR, CLIENT_TITLE, SCALE, SITE_HOST, SOURCE_DIR, Client, Desktop, wait_steady,  # noqa: E402
                     wait_until)

sys.path.insert(0, os.path.join(SOURCE_DIR, "demo-site"))
import server as site  # noqa: E402

# Places inside windows and pages below are in the client's logical pixels; the X server's are SCALE
# times as many.
# The launcher's browser and buttons in its client area.
BROWSER_X, BROWSER_Y = 481, 127
CLOSE_BUTTON = (1048 + 11, 94 + 11)
# The close dialog's buttons in its client area.
DIALOG_CANCEL, DIALOG_EXIT, DIALOG_MINIMISE = (64, 85), (174, 85), (298, 85)
# A server link of the client page, plain and under the pointer.
SERVER_LINK_COLOURS = ((0x26, 0x30, 0x49), (0x35, 0x42, 0x6a))
GAME_SUFFIX = "快捷键:F5刷新游戏 / F11切换全屏 / Ctrl+F11老板键 快速静音隐藏,再按一次显示"
HOME_PAGE_FILE = "访问%s官方网站.html" % SITE_HOST


def machine_code():
    out = subprocess.run([os.path.join(BINARY_DIR, "tests/e2e/machine_code")], capture_output=True, text=True)
    return int(out.stdout.strip())


def missing_control():
    """The client's note when a control type of its forms is not built yet (it then shows no forms)."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    out = subprocess.run([os.path.join(BINARY_DIR, "qelto-client")], env=env, capture_output=True, text=True,
                         timeout=30)
    return out.stderr.strip() if "not built yet" in out.stderr else None


class ClientStories(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        try:
            cls.desktop.start()
        except Exception:
            cls.desktop.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        result = self._outcome.result
        self.problems_before = len(result.failures) + len(result.errors)
        self.desktop.clear_records()
        self.set_game_delay(0)
        self.desktop.set_muted(False)
        self.client = None

    def tearDown(self):
        result = self._outcome.result
        if len(result.failures) + len(result.errors) > self.problems_before:
            self.save_evidence(self._testMethodName)
        if self.client:
            self.client.stop()

    def save_evidence(self, name):
        """The screen and the client's output of a failed story, in the build's test output folder."""
        out = os.path.join(BINARY_DIR, "test-output")
        os.makedirs(out, exist_ok=True)
        self.desktop.screenshot(os.path.join(out, "e2e-%s.png" % name))
        log = self.desktop.path("client.log")
        if os.path.exists(log):
            shutil.copy(log, os.path.join(out, "e2e-%s.log" % name))
            if self.client and self.client.exited():
                with open(os.path.join(out, "e2e-%s.log" % name), "a") as f:
                    f.write("\nthe client ended with %s\n" % self.client.process.returncode)

    # ---- helpers -------------------------------------------------------------------

    def set_game_delay(self, ms):
        urllib.request.urlopen("http://127.0.0.1:%d/__delay?ms=%d" % (self.desktop.site_port, ms), timeout=5).read()

    def start_client(self, file_name="qelto-client_e2e"):
        self.client = Client(self.desktop, file_name).start()
        return self.client

    def launch_requests(self):
        return [r for r in self.desktop.site_requests() if r["path"] == "/diy/vant/client/"]

    def game_requests(self, address=None):
        found = [r for r in self.desktop.site_requests() if r["path"].startswith("/game/")]
        if address:
            path = urlsplit(address).path
            found = [r for r in found if r["path"] == path]
        return found

    def ready_launcher(self):
        """Starts the client and waits for the launcher with the client page loaded and the tray icon."""
        client = self.start_client()
        launcher = client.wait_launcher()
        wait_until(self.launch_requests, "the launch request")
        wait_until(self.desktop.tray_icons, "the tray icon")
        return client, launcher

    def click(self, x, y, button=1, repeat=1):
        self.desktop.x("mousemove", "--sync", x, y)
        self.desktop.x("click", "--repeat", repeat, button)

    def click_in(self, window, x, y, button=1):
        gx, gy, _, _ = self.desktop.geometry(window)
        self.click(gx + x * SCALE, gy + y * SCALE, button)

    def open_game(self, server=1):
        """Follows game-server link `server` of the client page; answers the game window once its page shows."""
        client, launcher = self.ready_launcher()
        label, address = site.SERVERS[server - 1]
        x, y = BROWSER_X + 20 + 120, BROWSER_Y + site.SERVER_Y0 + (server - 1) * site.SERVER_DY + 15
        self.wait_page_shown(launcher, BROWSER_X + 22, y, SERVER_LINK_COLOURS)

        def follow():
            if client.game_window():
                return client.game_window()
            self.click_in(launcher, x, y)
            return wait_until(client.game_window, "", 3) if self.wait_quietly(client.game_window, 3) else None

        try:
            game = wait_until(follow, "the game window after clicking server link %d" % server, 30, interval=0.5)
        except AssertionError:
            self.save_evidence("%s-server-%d" % (self._testMethodName, server))
            raise
        wait_until(lambda: label in self.desktop.window_name(game), "the game page's title")
        return client, launcher, game, address

    def wait_page_shown(self, window, x, y, colours):
        """Waits until the point (x, y) of the window shows one of the colours: the page is drawn there."""
        gx, gy, _, _ = self.desktop.geometry(window)
        wait_until(lambda: self.desktop.pixel(gx + x * SCALE, gy + y * SCALE) in colours,
                   "the page drawn at (%d, %d)" % (x, y))

    @staticmethod
    def wait_quietly(predicate, timeout):
        try:
            return wait_until(predicate, "", timeout)
        except AssertionError:
            return None

    def cell(self, game, construct, command):
        """Screen point of a page-command element of the game page."""
        c = site.CONSTRUCTS.index(construct)
        r = site.COMMANDS.index(command)
        gx, gy, _, _ = self.desktop.geometry(game)
        return (gx + (site.CELL_X0 + c * site.CELL_DX + site.CELL_W // 2) * SCALE,
                gy + (site.CELL_Y0 + r * site.CELL_DY + site.CELL_H // 2) * SCALE)

    def send_command(self, game, construct, command):
        if construct == "enter":  # the page focuses the command's link on its digit key; Enter follows it
            self.click(*self.empty_spot(game))
            self.desktop.x("key", str(site.COMMANDS.index(command) + 1), "Return")
        else:
            self.click(*self.cell(game, construct, command))

    def empty_spot(self, game):
        gx, gy, _, _ = self.desktop.geometry(game)
        return gx + 560 * SCALE, gy + 30 * SCALE

    def steady_frame(self, game, what="the game window to settle", expected=None):
        """The game window's frame geometry once it stays put (at `expected` when given)."""
        return wait_steady(lambda: self.desktop.frame_geometry(game), what,
                           accept=lambda g: expected is None or g == expected)

    def full_screen(self, game):
        sw, sh = self.desktop.screen_size()
        g = self.desktop.geometry(game)
        return g is not None and g[2:] == (sw, sh) and not self.desktop.has_decorations(game)

    # ---- stories -------------------------------------------------------------------

    def test_start(self):
        background = self.desktop.screenshot("before.png")
        client = self.start_client()
        splash = wait_until(lambda: [w for w in self.desktop.x("search", "--onlyvisible", "--pid",
                                                                 client.process.pid, check=False).split()
                                     if self.desktop.geometry(w)[2:] == (380 * SCALE, 250 * SCALE)],
                            "the splash", 30)[0]
        shown = time.monotonic()
        launcher = client.wait_launcher()
        self.assertGreater(time.monotonic() - shown, 0.6, "the splash stays about one second")
        wait_until(lambda: splash not in self.desktop.windows(".*", True) or
                   self.desktop.geometry(splash)[2:] != (380 * SCALE, 250 * SCALE), "the splash to hide")
        # Shaped: the rounded corner shows what lies behind, the browser area is the window's own.
        x, y, w, h = self.desktop.geometry(launcher)
        self.assertEqual((w, h), (1132 * SCALE, 599 * SCALE))
        requests = wait_until(self.launch_requests, "the launch request")
        wait_until(self.desktop.tray_icons, "the tray icon")
        shot = self.desktop.screenshot("started.png")
        self.assertEqual(self.desktop.pixel(x + 1, y + 1, shot), self.desktop.pixel(x + 1, y + 1, background))
        inside = (x + (BROWSER_X + 5) * SCALE, y + (BROWSER_Y + 5) * SCALE)
        self.assertNotEqual(self.desktop.pixel(*inside, shot), self.desktop.pixel(*inside, background))
        self.assertEqual(len(requests), 1)
        request = requests[0]
        self.assertEqual(request["host"], SITE_HOST)
        query = parse_qs(request["query"])
        from desktop import expected_terminal_id
        self.assertEqual(query["tid"], [expected_terminal_id(machine_code())])
        self.assertEqual(query["version"], ["2.0"])
        verdict = site.check_launch(query, request["time"])
        self.assertTrue(verdict["valid"], request["query"])
        self.assertLessEqual(abs(verdict["skew"]), 5)

    def test_shortcut_offer(self):
        data = self.desktop.path("home/.local/share/" + SITE_HOST)
        entry = self.desktop.path("home/Desktop/%s.desktop" % CLIENT_TITLE)
        for accept in (False, True):
            with self.subTest(accept=accept):
                client = self.start_client("qelto-client")
                client.answer(ok=accept)
                wait_until(self.desktop.tray_icons, "the tray icon")
                if not accept:
                    self.assertFalse(os.path.exists(data))
                    self.assertFalse(os.path.exists(entry))
                else:
                    copy = os.path.join(data, "qelto-client_2.0")
                    self.assertTrue(os.access(copy, os.X_OK))
                    with open(copy, "rb") as a, open(client.program, "rb") as b:
                        self.assertEqual(a.read(), b.read())
                    subprocess.run(["desktop-file-validate", entry], check=True)
                    self.assertTrue(os.access(entry, os.X_OK))
                    with open(entry, encoding="utf-8") as f:
                        self.assertIn(copy, f.read())
                    with open(os.path.join(data, HOME_PAGE_FILE), "rb") as f:
                        self.assertEqual(f.read(), ("<meta http-equiv=refresh content='0;url=http://%s'>"
                                                    % SITE_HOST).encode())
                client.stop()
        # Started as the copy: no offer; the tray icon comes after the offer would have been made.
        self.client = Client(self.desktop, "unused")
        self.client.program = os.path.join(data, "qelto-client_2.0")
        self.client.folder = data
        self.client.start()
        self.client.wait_launcher()
        wait_until(self.desktop.tray_icons, "the tray icon")
        self.assertIsNone(self.client.message_box())

    def test_game_server_links(self):
        for server in (1, 2, 3):
            with self.subTest(server=server):
                self.desktop.clear_records()
                try:
                    client, launcher, game, address = self.open_game(server)
                    self.assertIsNone(client.launcher())  # hidden
                    self.assertEqual(len(self.game_requests(address)), 1)  # the game window's, not the launcher's
                    self.assertEqual(len(self.launch_requests()), 1)
                except AssertionError:
                    self.save_evidence("%s-server-%d" % (self._testMethodName, server))
                    raise
                finally:
                    self.client.stop()

    def test_title(self):
        self.set_game_delay(3000)
        client, launcher = self.ready_launcher()
        label, _ = site.SERVERS[0]
        self.click_in(launcher, BROWSER_X + 140, BROWSER_Y + site.SERVER_Y0 + 15)
        game = wait_until(client.game_window, "the game window", 20)
        self.assertEqual(self.desktop.window_name(game), CLIENT_TITLE + " " * 21 + GAME_SUFFIX)
        wait_until(lambda: self.desktop.window_name(game) == label + " - 战斗中" + " " * 20 + GAME_SUFFIX,
                   "the page's changed title", 20)

    def test_hotkeys_with_another_window_focused(self):
        client, launcher, game, address = self.open_game()
        before = self.steady_frame(game)
        other = self.desktop.focus_other_application()
        self.desktop.x("key", "F11")
        wait_until(lambda: self.full_screen(game), "full screen")
        self.desktop.x("key", "Escape")
        self.steady_frame(game, "the saved bounds with the sizable border", before)
        self.assertTrue(self.desktop.has_decorations(game))
        self.desktop.x("windowactivate", "--sync", other, check=False)
        self.desktop.x("key", "F5")
        client.answer(ok=False)
        self.desktop.x("key", "ctrl+F11")
        wait_until(lambda: client.game_window() is None and self.desktop.muted(), "hidden and muted")
        self.desktop.x("key", "ctrl+F11")
        wait_until(lambda: client.game_window() and not self.desktop.muted(), "shown and unmuted")

    def test_page_command_constructs(self):
        client, launcher, game, address = self.open_game()
        for construct in ("link", "enter", "inline", "button", "script"):
            with self.subTest(construct=construct):
                before = self.steady_frame(game)
                self.send_command(game, construct, "full")
                wait_until(lambda: self.full_screen(game), "full screen by %s" % construct)
                self.send_command(game, construct, "full")
                self.steady_frame(game, "restored by %s" % construct, before)

    def test_page_commands(self):
        client, launcher, game, address = self.open_game()
        # hiddon: the hint once per game window, hidden and muted each time.
        for first in (True, False):
            self.send_command(game, "link", "hiddon")
            if first:
                client.answer(ok=True)
            wait_until(lambda: client.game_window() is None and self.desktop.muted(), "hidden and muted")
            if not first:
                self.assertIsNone(client.message_box())
            self.desktop.x("key", "ctrl+F11")
            wait_until(lambda: client.game_window() and not self.desktop.muted(), "shown and unmuted")
        # refresh: OK loads the game address again, Cancel keeps the page.
        for ok in (False, True):
            count = len(self.game_requests(address))
            self.send_command(game, "button", "refresh")
            client.answer(ok=ok)
            if ok:
                wait_until(lambda: len(self.game_requests(address)) == count + 1, "the reload")
        self.assertEqual(len(self.game_requests(address)), count + 1)
        # max, min, exit: swallowed; the page and the window stay.
        geometry = self.steady_frame(game)
        for command in ("max", "min", "exit"):
            self.send_command(game, "inline", command)
        self.send_command(game, "link", "full")  # a command after them is still served
        wait_until(lambda: self.full_screen(game), "full screen after the swallowed commands")
        self.send_command(game, "link", "full")
        self.steady_frame(game, "restored", geometry)
        self.assertTrue(client.game_window())
        self.assertEqual(len(self.game_requests(address)), count + 1)

    def test_new_windows(self):
        client, launcher, game, address = self.open_game()
        outside = "http://partner.localhost:8400/outside/"
        gx, gy, _, _ = self.desktop.geometry(game)
        # Hovering the outside link, then a script's window.open: the user's browser gets the address.
        def hover_and_open():
            self.desktop.x("mousemove", "--sync", gx + (site.OUTSIDE_X[0] + 80) * SCALE,
                           gy + (site.OUTSIDE_Y + 13) * SCALE)
            self.desktop.x("key", "w")
            return self.wait_quietly(self.desktop.recorded_calls, 2)

        calls = wait_until(hover_and_open, "the recording browser", 20, interval=0)
        self.assertEqual(calls[-1][-1], outside)
        # target=_blank.
        self.desktop.clear_records()
        self.click(gx + (site.OUTSIDE_X[1] + 80) * SCALE, gy + (site.OUTSIDE_Y + 13) * SCALE)
        calls = wait_until(self.desktop.recorded_calls, "the recording browser")
        self.assertEqual(calls[-1][-1], outside)
        # No status text: the page's window.open is refused, nothing opens, nothing is requested.
        self.desktop.clear_records()
        self.click(*self.empty_spot(game))
        before = self.desktop.window_name(game)
        self.desktop.x("key", "w")
        wait_until(lambda: self.desktop.window_name(game) != before and "[拒绝 " in self.desktop.window_name(game),
                   "the page to see its window.open refused")
        self.assertEqual(self.desktop.recorded_calls(), [])
        self.assertEqual([r for r in self.desktop.site_requests() if r["path"] == "/outside/"], [])
        self.assertEqual(len(self.desktop.windows("合作网站")), 0)

    def test_tray(self):
        client, launcher, game, address = self.open_game()
        icon = self.desktop.tray_icons()[0]
        ix, iy, iw, ih = self.desktop.geometry(icon)
        # Hidden by the boss key, a double click shows the current window: the game window.
        self.desktop.x("key", "ctrl+F11")
        wait_until(lambda: client.game_window() is None, "hidden")
        self.click(ix + iw // 2, iy + ih // 2, repeat=2)
        wait_until(client.game_window, "the game window shown from the tray")
        self.assertIsNone(client.launcher())
        # Right click: a corner of the menu at the cursor (the toolkit flips it to stay on the screen); its
        # site entry opens the site in the user's browser.
        (menu, (mx, my, mw, mh)), (cx, cy) = self.open_tray_menu(icon)
        self.assertLessEqual(min(abs(mx - cx), abs(mx + mw - cx)), 2 * SCALE, (mx, mw, cx))
        self.assertLessEqual(min(abs(my - cy), abs(my + mh - cy)), 2 * SCALE, (my, mh, cy))
        self.desktop.x("key", "Down", "Down", "Return")
        calls = wait_until(self.desktop.recorded_calls, "the site in the user's browser")
        self.assertIn(SITE_HOST, calls[-1][-1])
        # Exit entry: asked while a game window exists; OK ends the program.
        self.open_tray_menu(icon)
        self.desktop.x("key", "Down", "Down", "Down", "Return")
        client.answer(ok=True)
        self.assertEqual(client.wait_exit(), 0)
        wait_until(lambda: not self.desktop.tray_icons(), "the tray icon to go")

    def open_tray_menu(self, icon):
        """Right-clicks the tray icon; answers the menu window that opened and where the click was."""
        ix, iy, iw, ih = self.desktop.geometry(icon)
        before = set(self.desktop.viewable_top_windows())
        self.click(ix + iw // 2, iy + ih // 2, button=3)

        def menu():
            for window, g in self.desktop.viewable_top_windows().items():
                if window not in before and g and g[2] < 400 * SCALE and g[3] < 200 * SCALE:
                    return window, g
            return None

        return wait_until(menu, "the tray menu"), (ix + iw // 2, iy + ih // 2)

    def test_close_button(self):
        client, launcher = self.ready_launcher()

        def open_dialog():
            self.click_in(client.launcher(), *CLOSE_BUTTON)
            return wait_until(client.close_dialog, "the close dialog")

        # Cancel: the launcher stays.
        dialog = open_dialog()
        self.click_in(dialog, *DIALOG_CANCEL)
        wait_until(lambda: client.close_dialog() is None, "the dialog to close")
        self.assertTrue(client.launcher())
        # Minimise to tray: only the tray icon is left; a double click brings the launcher back.
        dialog = open_dialog()
        self.click_in(dialog, *DIALOG_MINIMISE)
        wait_until(lambda: client.close_dialog() is None and client.launcher() is None, "the launcher hidden")
        self.assertEqual(self.desktop.window_state(client.launcher(visible=False)), "withdrawn")
        icon = self.desktop.tray_icons()[0]
        ix, iy, iw, ih = self.desktop.geometry(icon)
        self.click(ix + iw // 2, iy + ih // 2, repeat=2)
        wait_until(client.launcher, "the launcher from the tray")
        # Exit: code 0, the tray icon gone.
        dialog = open_dialog()
        self.click_in(dialog, *DIALOG_EXIT)
        self.assertEqual(client.wait_exit(), 0)
        wait_until(lambda: not self.desktop.tray_icons(), "the tray icon to go")

    def test_launcher_closed_by_esc_ends_the_program(self):
        # The hidden splash would keep a process with no window and no tray icon alive.
        client, launcher = self.ready_launcher()
        self.desktop.x("windowactivate", "--sync", launcher, check=False)
        self.desktop.x("key", "Escape")
        self.assertEqual(client.wait_exit(), 0)
        wait_until(lambda: not self.desktop.tray_icons(), "the tray icon to go")

    def test_game_window_closed(self):
        client, launcher, game, address = self.open_game()
        # Cancel keeps it.
        self.desktop.x("windowactivate", "--sync", game, check=False)
        self.desktop.x("key", "alt+F4")
        client.answer(ok=False)
        self.assertTrue(client.game_window())
        # OK: the launcher again, and the hotkeys are free for other applications.
        self.desktop.x("windowactivate", "--sync", game, check=False)
        self.desktop.x("key", "alt+F4")
        client.answer(ok=True)
        wait_until(lambda: client.game_window(visible=False) is None or client.game_window() is None, "closed")
        wait_until(client.launcher, "the launcher shown again")
        events = self.desktop.path("key-probe.txt")
        with open(events, "w") as out:
            probe = subprocess.Popen(["xev", "-name", "key-probe", "-event", "keyboard"], env=self.desktop.env,
                                     stdout=out, stderr=subprocess.DEVNULL)
        try:
            window = wait_until(lambda: (self.desktop.windows("^key-probe$") or [None])[0], "the key probe")
            self.desktop.x("windowactivate", "--sync", window, check=False)
            self.desktop.x("key", "F11")
            wait_until(lambda: "F11" in open(events).read(), "F11 at the focused application")
        finally:
            probe.terminate()
            probe.wait(10)


if __name__ == "__main__":
    # A test run ended from outside still takes its desktop down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    missing = missing_control()
    if missing:
        print("skipped: " + missing)
        sys.exit(77)
    unittest.main(verbosity=2)
