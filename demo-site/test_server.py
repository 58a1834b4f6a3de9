"""The demo site's own checks: launch query verdicts, game pages, the request log."""

import hashlib
import http.client
import json
import os
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server  # noqa: E402


def launch_query(tid, launch_time, sign=None):
    if sign is None:
        sign = hashlib.md5((tid + "qelto#qpwzrt518" + launch_time).encode()).hexdigest()
    return "tid=%s&time=%s&sign=%s&version=2.0" % (tid, launch_time, sign)


class CheckLaunchTest(unittest.TestCase):
    def verdict(self, query, now=None):
        from urllib.parse import parse_qs
        return server.check_launch(parse_qs(query, keep_blank_values=True), now)

    def test_signature_verdicts(self):
        tid = "0123456789abcdef"
        good = launch_query(tid, "1700000000")
        cases = [
            (good, True),
            (launch_query(tid, "-1"), True),  # a clock before the base still signs
            (launch_query(tid, "1700000001", sign=hashlib.md5(b"x").hexdigest()), False),
            (good.replace("time=1700000000", "time=1700000001"), False),  # time changed after signing
            (launch_query("0123456789ABCDEF", "1700000000"), False),  # the client sends lowercase digits
            (launch_query(tid[:15], "1700000000"), False),
            ("tid=&time=&sign=&version=", False),
            ("", False),
        ]
        for query, valid in cases:
            with self.subTest(query=query):
                self.assertEqual(self.verdict(query)["valid"], valid)

    def test_skew_is_measured_from_the_clients_base(self):
        now = 1700000000.0
        expected = server.client_clock_seconds(now)
        result = self.verdict(launch_query("0123456789abcdef", str(expected - 5)), now)
        self.assertEqual(result["skew"], -5)
        self.assertIsNone(self.verdict("time=abc")["skew"])


class ServedSiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.log = tempfile.NamedTemporaryFile(suffix=".log", delete=False).name
        cls.httpd = server.make_server(0, cls.log)
        cls.port = cls.httpd.server_address[1]
        cls.thread = threading.Thread(target=cls.httpd.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.httpd.shutdown()
        cls.httpd.server_close()
        os.unlink(cls.log)

    def get(self, target, host=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request("GET", target, headers={"Host": host or "qelto.localhost:%d" % self.port})
        response = conn.getresponse()
        body = response.read()
        conn.close()
        return response.status, response.getheader("Content-Type"), body

    def log_lines(self):
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def test_client_page_shows_the_verdict_and_every_game_link(self):
        status, kind, body = self.get("/diy/vant/client/?" + launch_query("0123456789abcdef", "12"))
        text = body.decode()
        self.assertEqual(status, 200)
        self.assertIn("签名有效", text)
        for _, address in server.SERVERS:
            self.assertIn(address.replace("&", "&amp;"), text)
        self.assertEqual(sum("go.asp" in a for _, a in server.SERVERS), len(server.SERVERS))
        _, _, bad = self.get("/diy/vant/client/?" + launch_query("0123456789abcdef", "12", "0" * 32))
        self.assertIn("签名无效", bad.decode())

    def test_game_pages_are_html_with_every_command_in_every_construct(self):
        for _, address in server.SERVERS:
            with self.subTest(address=address):
                status, kind, body = self.get(address.split("#")[0])
                text = body.decode()
                self.assertEqual(status, 200)
                self.assertTrue(kind.startswith("text/html"), kind)
                for command in server.COMMANDS:
                    for construct in server.CONSTRUCTS:
                        self.assertIn('id=%s-%s ' % (construct, command), text)
                    self.assertIn("javascript:veryqelto_" + command, text)
                self.assertIn('target="_blank"', text)
                self.assertIn("window.open(partner)", text)
                self.assertIn("partner.localhost:%d/outside/" % self.port, text)
                self.assertIn("<audio", text)

    def test_tone_is_a_wave_file(self):
        status, kind, body = self.get("/tone.wav")
        self.assertEqual((status, kind), (200, "audio/wav"))
        self.assertEqual(body[:4], b"RIFF")

    def test_tone_is_served_by_byte_ranges(self):
        whole = self.get("/tone.wav")[2]
        size = len(whole)
        cases = [  # Range header, status, body, Content-Range
            ("bytes=100-", 206, whole[100:], "bytes 100-%d/%d" % (size - 1, size)),
            ("bytes=0-9", 206, whole[:10], "bytes 0-9/%d" % size),
            ("bytes=-10", 206, whole[-10:], "bytes %d-%d/%d" % (size - 10, size - 1, size)),
            ("bytes=%d-%d" % (size - 2, size + 50), 206, whole[-2:], "bytes %d-%d/%d" % (size - 2, size - 1, size)),
            ("bytes=%d-" % size, 416, b"", "bytes */%d" % size),
            ("bytes=5-2", 416, b"", "bytes */%d" % size),
            ("bytes=0-1,5-6", 200, whole, None),
            ("lines=1-2", 200, whole, None),
        ]
        for header, status, body, content_range in cases:
            with self.subTest(header=header):
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
                conn.request("GET", "/tone.wav", headers={"Range": header})
                response = conn.getresponse()
                self.assertEqual((response.status, response.read()), (status, body))
                self.assertEqual(response.getheader("Content-Range"), content_range)
                self.assertEqual(response.getheader("Accept-Ranges"), "bytes")
                conn.close()

    def test_request_log_records_host_path_and_query_also_in_proxy_form(self):
        self.get("/diy/vant/client/?tid=1&time=2", host="qelto.localhost:%d" % self.port)
        self.get("http://www.qelto.test/news/?a=1")
        lines = self.log_lines()
        client = [l for l in lines if l["path"] == "/diy/vant/client/" and l["query"] == "tid=1&time=2"]
        self.assertEqual(client[-1]["host"], "qelto.localhost:%d" % self.port)
        proxied = [l for l in lines if l["host"] == "www.qelto.test"]
        self.assertEqual((proxied[-1]["path"], proxied[-1]["query"]), ("/news/", "a=1"))

    def test_client_page_beacons_its_load_event_into_the_log(self):
        _, _, body = self.get("/diy/vant/client/?" + launch_query("0123456789abcdef", "12"))
        self.assertIn("navigator.sendBeacon('/beacon/load')", body.decode())
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request("POST", "/beacon/load", body=b"x", headers={"Content-Type": "text/plain"})
        self.assertEqual(conn.getresponse().status, 204)
        conn.close()
        beacon = [l for l in self.log_lines() if l["method"] == "POST" and l["path"] == "/beacon/load"]
        self.assertTrue(beacon and beacon[-1]["time"] > 0)

    def test_unknown_path_is_404(self):
        self.assertEqual(self.get("/nothing")[0], 404)

    def test_game_page_delay_holds_the_answer(self):
        start = time.monotonic()
        self.get("/game/s1/go.asp?sid=1&delay=300")
        self.assertGreaterEqual(time.monotonic() - start, 0.3)


if __name__ == "__main__":
    unittest.main()
