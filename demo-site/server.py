#!/usr/bin/env python3
"""A local stand-in for the game platform's web site.

Serves, over plain HTTP on 127.0.0.1:
  /                      the platform's home page (the tray menu's site link and
                         the forwarding page written beside the desktop shortcut
                         lead here)
  /diy/vant/client/      the client page: checks the launch query (tid, time,
                         sign, version) as the platform does and offers the
                         game-server links
  .../go.asp, /game/...  game pages, carrying every page command in every construct
  /outside/              a partner page, reached only through new windows
  /tone.wav              a generated looping tone for the game pages' sound
  /beacon/load           where the client page reports its load event (POST)
  /news/, /pay/          ordinary pages

Every request is appended to the request log as one JSON object per line.
Requests in absolute form (as a proxy receives them) are served the same way,
so the client can be pointed at any host name through a proxy setting.

Only Python's standard library is used.
"""

import argparse
import hashlib
import html
import io
import json
import math
import os
import re
import struct
import sys
import threading
import time
import wave
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

PLATFORM_WORD = "qelto"
SIGN_KEY = PLATFORM_WORD + "#qpwzrt518"
CLIENT_VERSION = "2.0"
# The client counts its launch time from 1970-01-01 08:00:00 of its local clock.
EIGHT_HOURS = 8 * 3600

COMMANDS = ["max", "min", "full", "hiddon", "exit", "refresh"]
CONSTRUCTS = ["link", "inline", "button", "script"]

# Game page layout (CSS pixels from the page's top-left corner), fixed so that
# a test can click an element by position: command cell (construct c, command r)
# lies at (CELL_X0 + c * CELL_DX, CELL_Y0 + r * CELL_DY), CELL_W x CELL_H.
CELL_X0, CELL_Y0, CELL_DX, CELL_DY, CELL_W, CELL_H = 20, 70, 130, 34, 120, 26
OUTSIDE_Y = CELL_Y0 + len(COMMANDS) * CELL_DY + 16
# The outside link, the same link with target=_blank and the window.open button, side by side.
OUTSIDE_X, OUTSIDE_W = (20, 200, 380), 160
# Client page: server link k at (20, SERVER_Y0 + k * SERVER_DY), 240 x 30.
SERVER_Y0, SERVER_DY = 110, 38

SERVERS = [
    # (label, address: "go.asp" in the path, in the query, in the fragment, and in the path again)
    ("双线1区 烈焰之城", "/game/s1/go.asp?sid=1"),
    ("电信2区 寒冰峡谷", "/game/enter?to=go.asp&sid=2"),
    ("网通3区 风暴要塞", "/game/s3/#go.asp"),
    ("新服4区 龙之谷", "/game/s4/go.asp?sid=4&new=1"),
]


def expected_sign(tid, launch_time):
    return hashlib.md5((tid + SIGN_KEY + launch_time).encode("ascii", "replace")).hexdigest()


def client_clock_seconds(now=None):
    """The launch time a client on this machine would send at `now`."""
    now = time.time() if now is None else now
    local = time.localtime(now)
    return int(now) + local.tm_gmtoff - EIGHT_HOURS


def check_launch(query, now=None):
    """What the platform concludes from a launch query: a dict with the values,
    whether the signature holds, and how far `time` lies from the site's clock."""
    values = {k: query.get(k, [""])[0] for k in ("tid", "time", "sign", "version")}
    well_formed = (len(values["tid"]) == 16 and all(c in "0123456789abcdef" for c in values["tid"])
                   and len(values["sign"]) == 32 and values["time"].lstrip("-").isdigit())
    valid = well_formed and expected_sign(values["tid"], values["time"]) == values["sign"]
    skew = None
    if values["time"].lstrip("-").isdigit():
        skew = int(values["time"]) - client_clock_seconds(now)
    return {**values, "valid": valid, "skew": skew}


def tone_wav(seconds=1.0, frequency=440.0, rate=22050):
    """A sine tone whose length holds whole periods, so that it loops without a click."""
    periods = max(1, round(seconds * frequency))
    count = round(periods * rate / frequency)
    frames = b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * frequency * i / rate)))
                      for i in range(count))
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)
    return out.getvalue()


def byte_range(header, data):
    """The answer to a Range header for DATA: (status, body, extra headers).
    One range of the form bytes=FIRST-[LAST] or bytes=-SUFFIX is served as 206;
    none, several or a malformed one as the whole file; one past the end as 416."""
    whole = (200, data, {"Accept-Ranges": "bytes"})
    size = len(data)
    m = re.fullmatch(r"bytes=(\d*)-(\d*)", (header or "").strip())
    if not m or not (m.group(1) or m.group(2)):
        return whole
    if m.group(1):
        first = int(m.group(1))
        last = min(int(m.group(2)), size - 1) if m.group(2) else size - 1
    else:
        first, last = max(0, size - int(m.group(2))), size - 1
    if first >= size or last < first:
        return 416, b"", {"Accept-Ranges": "bytes", "Content-Range": "bytes */%d" % size}
    return 206, data[first:last + 1], {"Accept-Ranges": "bytes",
                                        "Content-Range": "bytes %d-%d/%d" % (first, last, size)}


STYLE = """
body { margin: 0; font: 13px/1.4 "AR PL UMing CN", "WenQuanYi Zen Hei", sans-serif; }
a { text-decoration: none; }
"""


def page(title, body, style="", head=""):
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title>"
            "<style>%s%s</style>%s</head><body>%s</body></html>" % (html.escape(title), STYLE, style, head, body))


def client_page(query):
    result = check_launch(query)
    if result["valid"]:
        state = "<b class=ok id=sign-state>签名有效</b>"
    else:
        state = "<b class=bad id=sign-state>签名无效</b>"
    skew = "—" if result["skew"] is None else "%+d 秒" % result["skew"]
    links = "".join(
        "<a class=server id=server-%d href=\"%s\" style=\"top:%dpx\">%s<span>进入游戏 ›</span></a>"
        % (k + 1, html.escape(address), SERVER_Y0 + k * SERVER_DY, html.escape(label))
        for k, (label, address) in enumerate(SERVERS))
    body = """
<div class=top><span class=logo>qelto</span> 游戏平台 · 微端 %s</div>
<div class=check>%s <span>终端 <code id=tid>%s</code></span><span>时差 <b id=skew>%s</b></span></div>
<div class=label>选择服务器</div>
%s
<div class=side>
  <a id=news href="/news/">新闻公告</a>
  <a id=pay href="/pay/">充值中心</a>
  <a id=guide href="/news/guide">新手指南</a>
  <p>最近登录:<br>双线1区</p>
</div>
<div class=foot>抵制不良游戏 拒绝盗版游戏 注意自我保护 谨防受骗上当</div>
""" % (html.escape(result["version"] or "?"), state, html.escape(result["tid"] or "—"), skew, links)
    style = """
html, body { width: 536px; height: 378px; overflow: hidden; background: #161b26; color: #d8dce6; }
.top { height: 44px; line-height: 44px; padding-left: 20px; background: linear-gradient(#2b3550, #1d2438);
       color: #f0c060; font-size: 16px; }
.logo { font-weight: bold; letter-spacing: 1px; }
.check { position: absolute; top: 52px; left: 20px; right: 20px; font-size: 12px; color: #9aa3b8; }
.check span { margin-left: 14px; }
.ok { color: #6fd08c; } .bad { color: #ff6b6b; }
.label { position: absolute; top: 84px; left: 20px; color: #f0c060; }
.server { position: absolute; left: 20px; width: 240px; height: 30px; line-height: 30px; padding: 0 10px;
          box-sizing: border-box; background: #263049; color: #e8ecf4; border-radius: 4px; }
.server:hover { background: #35426a; }
.server span { float: right; color: #f0c060; font-size: 12px; }
.side { position: absolute; top: 84px; left: 290px; width: 226px; }
.side a { display: block; height: 28px; line-height: 28px; padding-left: 10px; margin-bottom: 6px;
          background: #1f2637; color: #a8c8ff; border-radius: 4px; }
.side p { color: #7f889c; font-size: 12px; }
.foot { position: absolute; bottom: 8px; left: 0; right: 0; text-align: center; font-size: 11px; color: #6b7388; }
"""
    # The load event reaches the request log, so that start-up can be timed from outside the browser.
    beacon = "<script>addEventListener('load', function () { navigator.sendBeacon('/beacon/load'); });</script>"
    return page("qelto 游戏平台 - 微端", body, style, beacon)


def server_label(path, query):
    """The server a game address names: its sid value, else the digit of /game/sN/."""
    sid = query.get("sid", [""])[0]
    if not sid and path.startswith("/game/s"):
        sid = path[len("/game/s"):].split("/", 1)[0]
    if sid.isdigit() and 1 <= int(sid) <= len(SERVERS):
        return SERVERS[int(sid) - 1][0]
    return "qelto 游戏"


def game_page(label, port_host):
    cells = []
    for r, command in enumerate(COMMANDS):
        y = CELL_Y0 + r * CELL_DY
        address = "javascript:veryqelto_" + command
        geometry = "left:%dpx;top:%dpx" % (CELL_X0, y)
        cells.append("<a class=cell id=link-%s href=\"%s\" style=\"%s\">链接 %s</a>" % (command, address, geometry, command))
        geometry = "left:%dpx;top:%dpx" % (CELL_X0 + CELL_DX, y)
        cells.append("<span class=cell id=inline-%s style=\"%s\" onclick=\"location.href='%s'\">行内 %s</span>"
                     % (command, geometry, address, command))
        geometry = "left:%dpx;top:%dpx" % (CELL_X0 + 2 * CELL_DX, y)
        cells.append("<button class=cell id=button-%s style=\"%s\" onclick=\"window.location='%s'\">按钮 %s</button>"
                     % (command, geometry, address, command))
        geometry = "left:%dpx;top:%dpx" % (CELL_X0 + 3 * CELL_DX, y)
        cells.append("<span class=cell id=script-%s style=\"%s\" onclick=\"clientCommand('%s')\">脚本 %s</span>"
                     % (command, geometry, command, command))
    outside = "http://partner.localhost:%s/outside/" % port_host
    body = """
<div class=bar><b id=server>%s</b> <span id=clock></span></div>
%s
<a class=wide id=outside-link href="%s" style="left:%dpx;top:%dpx">合作网站</a>
<a class=wide id=outside-blank href="%s" target="_blank" style="left:%dpx;top:%dpx">合作网站(新窗口)</a>
<button class=wide id=outside-open style="left:%dpx;top:%dpx" onclick="openPartner()">新窗口打开</button>
<audio id=tone src="/tone.wav" loop autoplay controls style="position:absolute;left:%dpx;top:%dpx"></audio>
<div class=scene><div class=hero></div><p>战斗场景</p><p id=hp>生命 1200 / 1200</p></div>
<script>
var partner = %s;
function clientCommand(name) { location.href = "javascript:veryqelto_" + name; }
var refused = 0;
// The page shows in its title how often the client refused it a window of its own.
function openPartner() { if (!window.open(partner)) { refused++; document.title = document.title.replace(/ \\[.*$/, "") + " [拒绝 " + refused + "]"; } }
document.addEventListener("keydown", function (e) {
  if (e.key >= "1" && e.key <= "6") { document.getElementById("link-" + %s[e.key - 1]).focus(); }
  if (e.key == "w") { openPartner(); }
  if (e.key == "t") { document.title = document.title + " *"; }
});
// Sound starts with the first user action when the view does not allow it at once.
document.addEventListener("click", function () { document.getElementById("tone").play(); }, true);
setTimeout(function () { document.title = %s; }, 1000);
setInterval(function () { document.getElementById("clock").textContent = new Date().toLocaleTimeString(); }, 1000);
</script>
""" % (html.escape(label), "".join(cells),
       outside, OUTSIDE_X[0], OUTSIDE_Y, outside, OUTSIDE_X[1], OUTSIDE_Y, OUTSIDE_X[2], OUTSIDE_Y,
       CELL_X0, OUTSIDE_Y + 40, json.dumps(outside), json.dumps(COMMANDS),
       json.dumps(label + " - 战斗中"))
    style = """
html, body { background: #0e1320; color: #dfe5f2; min-height: 100%%; }
.bar { height: 50px; line-height: 50px; padding-left: 20px; background: linear-gradient(#3a2a18, #20160c);
       color: #f3c36b; font-size: 18px; }
.bar span { font-size: 12px; color: #b89b6b; margin-left: 20px; }
.cell { position: absolute; width: %dpx; height: %dpx; line-height: %dpx; box-sizing: border-box; padding: 0;
        text-align: center; font: inherit; font-size: 12px; border: 1px solid #4a5a86; border-radius: 3px;
        background: #1d2740; color: #cfe0ff; cursor: pointer; }
.cell:focus { outline: 2px solid #f3c36b; }
.wide { position: absolute; width: %dpx; height: 26px; line-height: 26px; text-align: center; font: inherit;
        font-size: 12px; background: #2a2036; color: #e9c2ff; border: 1px solid #6a4a86; padding: 0; }
.scene { position: absolute; left: 580px; top: 70px; width: 560px; height: 420px; border-radius: 8px;
         background: radial-gradient(circle at 50%% 70%%, #5b3a1a, #1a1208 70%%); text-align: center; }
.scene p { margin: 8px; color: #f3c36b; }
.hero { width: 80px; height: 160px; margin: 120px auto 10px; border-radius: 40px 40px 10px 10px;
        background: linear-gradient(#c9d6ff, #6e7fb3); }
""" % (CELL_W, CELL_H, CELL_H, OUTSIDE_W)
    return page(label, body, style)


def home_page():
    body = """
<div class=hero><h1>qelto 游戏平台</h1><p>官方网站</p>
<p><a href="/news/">新闻公告</a> · <a href="/pay/">充值中心</a> · <a href="/news/guide">新手指南</a></p></div>
"""
    style = ".hero { padding: 60px; text-align: center; background: #1d2438; color: #f0c060; } a { color: #a8c8ff; }"
    return page("qelto 游戏平台 官方网站", body, style)


def plain_page(title, text):
    return page(title, "<div style='padding:20px'><h2>%s</h2><p>%s</p><p><a href='/'>返回首页</a></p></div>"
                % (html.escape(title), html.escape(text)))


class Site:
    def __init__(self, log_path, delay_ms=0):
        self.log_path = log_path
        self.lock = threading.Lock()
        self.tone = tone_wav()
        self.delay_ms = delay_ms

    def log(self, record):
        line = json.dumps(record, ensure_ascii=False)
        with self.lock:
            if self.log_path:
                with open(self.log_path, "a", encoding="utf-8") as f:
                    f.write(line + "\n")
            else:
                print(line, file=sys.stderr, flush=True)


class Handler(BaseHTTPRequestHandler):
    server_version = "qelto-demo/1.0"
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):  # the request log replaces the default one
        pass

    def do_HEAD(self):
        self.do_GET(head=True)

    def do_GET(self, head=False):
        site = self.server.site
        target = urlsplit(self.path)
        host = self.headers.get("Host", "")
        if target.scheme:  # absolute form, as sent to a proxy
            host = target.netloc
        query = parse_qs(target.query, keep_blank_values=True)
        site.log({"time": time.time(), "method": self.command, "host": host, "path": target.path,
                  "query": target.query, "target": self.path, "agent": self.headers.get("User-Agent", "")})
        port = host.rsplit(":", 1)[1] if ":" in host else str(self.server.server_address[1])
        path = target.path
        status, kind, body = 200, "text/html; charset=utf-8", None
        if path == "/__delay" and self.client_address[0] == "127.0.0.1" and not target.scheme:
            # Tests hold the game pages back to watch the window before its page arrives.
            ms = query.get("ms", ["0"])[0]
            site.delay_ms = int(ms) if ms.isdigit() else 0
            body = plain_page("delay", str(site.delay_ms))
        elif path == "/":
            body = home_page()
        elif path == "/diy/vant/client/":
            body = client_page(query)
        elif "go.asp" in self.path or path.startswith("/game/"):
            delay = query.get("delay", [""])[0]
            pause = int(delay) if delay.isdigit() else site.delay_ms
            if pause:
                time.sleep(min(pause, 10000) / 1000.0)
            body = game_page(server_label(path, query), port)
        elif path == "/outside/":
            body = plain_page("合作网站", "这是一个外部网站。")
        elif path == "/tone.wav":
            kind, body = "audio/wav", site.tone
        elif path.startswith("/news/") or path.startswith("/pay/"):
            body = plain_page("新闻公告" if path.startswith("/news/") else "充值中心", "暂无内容。")
        else:
            status, body = 404, plain_page("404", "页面不存在")
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        extra = {}
        if path == "/tone.wav":
            # A media player seeks (and loops) by byte ranges; one answered with the
            # whole file instead ends the playback with an error.
            status, data, extra = byte_range(self.headers.get("Range"), data)
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        for name, value in extra.items():
            self.send_header(name, value)
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if not head:
            self.wfile.write(data)


    def do_POST(self):
        # Beacons: logged with their receipt time, answered without content.
        target = urlsplit(self.path)
        length = self.headers.get("Content-Length", "0")
        self.rfile.read(min(int(length) if length.isdigit() else 0, 65536))
        self.server.site.log({"time": time.time(), "method": "POST", "host": self.headers.get("Host", ""),
                              "path": target.path, "query": target.query, "target": self.path,
                              "agent": self.headers.get("User-Agent", "")})
        self.send_response(204 if target.path.startswith("/beacon/") else 404)
        self.send_header("Content-Length", "0")
        self.close_connection = True  # a body longer than read is not taken for a next request
        self.end_headers()


def make_server(port=8400, log_path=None, delay_ms=0, address="127.0.0.1"):
    server = ThreadingHTTPServer((address, port), Handler)
    server.daemon_threads = True
    server.site = Site(log_path, delay_ms)
    return server


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8400, help="port on 127.0.0.1 (0: a free one)")
    parser.add_argument("--log", help="request log file (JSON lines); default: standard error")
    parser.add_argument("--port-file", help="write the port here once listening")
    parser.add_argument("--delay-ms", type=int, default=0, help="delay before each game page is answered")
    args = parser.parse_args(argv)
    server = make_server(args.port, args.log, args.delay_ms)
    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, args.port_file)
    print("demo site on http://%s.localhost:%d/" % (PLATFORM_WORD, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
