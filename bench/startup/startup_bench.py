#!/usr/bin/env python3
"""Start-up time and memory of qelto-client against the surf browser.

Both open the demo site's client page on the current X display, one run of
each in turn. A run is timed from the spawn to the page's load beacon in the
site's request log. Memory is the proportional set size of the program's
whole process tree (its web and network processes included) from
/proc/PID/smaps_rollup: once the page has loaded, and for the client also
with a game window open. Prints medians and the three ratios.

Both programs reach the site through its proxy form (http_proxy), so the
client's compiled site host needs no name resolution and no fixed port.
"""

import argparse
import hashlib
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "demo-site"))
import server  # noqa: E402

SPLASH_SECONDS = 1.0  # the launcher's splash, which the client shows before loading the page
GOALS = {"startup": 0.9, "memory": 0.8, "memory_game": 1.0}
LAUNCHER_SIZE = (1132, 599)
# The launcher's browser within the launcher, and the first game-server link within the page.
BROWSER_OFFSET = (481, 127)
SERVER_LINK = (20 + 120, server.SERVER_Y0 + 15)


class Site:
    def __init__(self, folder):
        self.log = os.path.join(folder, "requests.log")
        open(self.log, "w").close()
        self.httpd = server.make_server(0, self.log)
        self.port = self.httpd.server_address[1]
        import threading
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def records(self):
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def wait_for(self, match, since, timeout):
        """The time of the first logged request after `since` that matches, or None."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for r in self.records():
                if r["time"] >= since and match(r):
                    return r["time"]
            time.sleep(0.01)
        return None


def process_tree(root):
    """The pid and every descendant of it."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rfind(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(name))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def pss_kib(root):
    total = 0
    for pid in process_tree(root):
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def breakdown(root):
    """PSS in MiB by process name over the tree, largest first."""
    by_name = {}
    for pid in process_tree(root):
        try:
            with open("/proc/%d/comm" % pid) as f:
                name = f.read().strip()
            with open("/proc/%d/smaps_rollup" % pid) as f:
                kib = sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except OSError:
            continue
        count, total = by_name.get(name, (0, 0))
        by_name[name] = (count + 1, total + kib)
    return sorted(((name, count, kib / 1024) for name, (count, kib) in by_name.items()), key=lambda x: -x[2])


def describe(parts):
    return ", ".join("%s%s %.1f" % (name, " x%d" % count if count > 1 else "", mib) for name, count, mib in parts)


def settle(root, seconds):
    """Waits, then waits further while the tree's memory still moves by more than 2 %."""
    time.sleep(seconds)
    last = pss_kib(root)
    for _ in range(10):
        time.sleep(0.5)
        now = pss_kib(root)
        if abs(now - last) <= 0.02 * max(last, 1):
            return now
        last = now
    return last


def stop(process):
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    time.sleep(0.3)  # let the web processes of the group go


def launcher_window(pid, timeout=10):
    """Screen position of the client's launcher window (xdotool), or None."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                             text=True).stdout.split()
        for wid in ids:
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                                      text=True).stdout
            g = dict(line.split("=", 1) for line in geometry.split())
            if (int(g.get("WIDTH", 0)), int(g.get("HEIGHT", 0))) == LAUNCHER_SIZE:
                return int(g["X"]), int(g["Y"])
        time.sleep(0.1)
    return None


def launch_address(host):
    tid = "0123456789abcdef"
    launch_time = str(server.client_clock_seconds())
    sign = hashlib.md5((tid + server.SIGN_KEY + launch_time).encode()).hexdigest()
    return "http://%s/diy/vant/client/?tid=%s&time=%s&sign=%s&version=2.0" % (host, tid, launch_time, sign)


def is_beacon(r):
    return r["method"] == "POST" and r["path"] == "/beacon/load"


def run_once(name, argv, env, site, with_game, timeout):
    spawn = time.time()
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    result = {}
    try:
        beacon = site.wait_for(is_beacon, spawn, timeout)
        if beacon is None:
            raise RuntimeError("%s: no load beacon within %d s" % (name, timeout))
        result["startup"] = beacon - spawn
        result["pss"] = settle(process.pid, 1.5)
        result["processes"] = breakdown(process.pid)
        if with_game:
            at = launcher_window(process.pid)
            if at is None:
                raise RuntimeError("%s: no launcher window" % name)
            x = at[0] + BROWSER_OFFSET[0] + SERVER_LINK[0]
            y = at[1] + BROWSER_OFFSET[1] + SERVER_LINK[1]
            clicked = time.time()
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
            # The game page asks for its sound once it is parsed.
            if site.wait_for(lambda r: r["path"] == "/tone.wav", clicked, timeout) is None:
                raise RuntimeError("%s: the game page did not load" % name)
            result["pss_game"] = settle(process.pid, 2.0)
            result["processes_game"] = breakdown(process.pid)
    finally:
        stop(process)
    return result


def median(runs, key):
    return statistics.median(r[key] for r in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True, help="the qelto-client executable")
    parser.add_argument("--surf", default=shutil.which("surf") or "/usr/bin/surf")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=int, default=60)
    parser.add_argument("--json", help="also write the runs and results here")
    parser.add_argument("--client-env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for the client only (to try a setting)")
    args = parser.parse_args()
    if args.runs < 5:
        parser.error("at least 5 runs of each")

    work = tempfile.mkdtemp(prefix="qelto-startup-")
    try:
        site = Site(work)
        proxy = "http://127.0.0.1:%d" % site.port
        # The copy a desktop shortcut starts: its versioned name asks no shortcut question.
        client = os.path.join(work, "qelto-client_2.0")
        shutil.copy2(args.client, client)
        host = subprocess.run([client, "--version"], capture_output=True, text=True, check=True).stdout
        host = [line.split(" ", 1)[1] for line in host.splitlines() if line.startswith("site ")][0]

        def environment(home):
            os.makedirs(home, exist_ok=True)
            env = dict(os.environ, HOME=home, http_proxy=proxy, HTTP_PROXY=proxy, no_proxy="", NO_PROXY="",
                       XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
                       XDG_CACHE_HOME=home + "/.cache")
            return env

        programs = [
            ("qelto-client", [client], dict(environment(os.path.join(work, "home-client")),
                                            **dict(v.split("=", 1) for v in args.client_env)), True),
            ("surf", [args.surf, launch_address(host)], environment(os.path.join(work, "home-surf")), False),
        ]
        runs = {name: [] for name, *_ in programs}
        # One warm-up run of each fills the font and web caches, then the runs alternate.
        for round_number in range(args.runs + 1):
            for name, argv, env, with_game in programs:
                r = run_once(name, argv, env, site, with_game, args.timeout)
                if round_number > 0:
                    runs[name].append(r)
                print("  %-12s run %d: start-up %.3f s, PSS %.1f MiB%s" % (
                    name, round_number, r["startup"], r["pss"] / 1024,
                    ", with game window %.1f MiB" % (r["pss_game"] / 1024) if "pss_game" in r else "")
                    + (" (warm-up)" if round_number == 0 else ""), flush=True)

        c, s = runs["qelto-client"], runs["surf"]
        result = {
            "client_startup_s": median(c, "startup"),
            "surf_startup_s": median(s, "startup"),
            "client_pss_mib": median(c, "pss") / 1024,
            "client_game_pss_mib": median(c, "pss_game") / 1024,
            "surf_pss_mib": median(s, "pss") / 1024,
            "client_processes": c[-1]["processes_game"],
            "surf_processes": s[-1]["processes"],
        }
        result["startup"] = (result["client_startup_s"] - SPLASH_SECONDS) / result["surf_startup_s"]
        result["memory"] = result["client_pss_mib"] / result["surf_pss_mib"]
        result["memory_game"] = result["client_game_pss_mib"] / result["surf_pss_mib"]

        print()
        print("medians of %d runs each (after one warm-up run)" % args.runs)
        print("  spawn to load beacon: qelto-client %.3f s (%.3f s without the %.1f s splash), surf %.3f s" % (
            result["client_startup_s"], result["client_startup_s"] - SPLASH_SECONDS, SPLASH_SECONDS,
            result["surf_startup_s"]))
        print("  PSS, client page loaded: qelto-client %.1f MiB, surf %.1f MiB" % (
            result["client_pss_mib"], result["surf_pss_mib"]))
        print("  PSS, client page and game window: qelto-client %.1f MiB" % result["client_game_pss_mib"])
        print("  PSS by process in the last run, MiB:")
        print("    qelto-client, client page: " + describe(c[-1]["processes"]))
        print("    qelto-client, with game window: " + describe(result["client_processes"]))
        print("    surf: " + describe(result["surf_processes"]))
        print()
        labels = {"startup": "start-up (client minus splash / surf)",
                  "memory": "memory, client page (client / surf)",
                  "memory_game": "memory, with game window (client / surf)"}
        for key, label in labels.items():
            verdict = "met" if result[key] <= GOALS[key] else "NOT met"
            print("  ratio %-42s %.2f  goal <= %.1f  %s" % (label, result[key], GOALS[key], verdict))
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"runs": runs, "result": result}, f, indent=1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
