#!/usr/bin/env python3
"""Loopback fake of the calling service's web hosts.

One threaded HTTP server per host role, each on its own loopback address and
an ephemeral port, plus a control server through which a test scripts the
answers and reads back every request that arrived.

    fakeweb.py [--base-addr 127.0.0.1] [--watch-stdin]

The first line on stdout is a JSON object with the base URL of every role and
of the control server; the process then serves until it gets SIGTERM or its
stdin closes.

Control (JSON in, JSON out, on the control URL):
  POST /reset                 forget requests, rules, sessions; default data
  POST /users      {"name": "password", ...}
  POST /phonebook  {"user": "name", "records": [...]}   server-side records
  POST /rule       {"role", "path", "status", "body", "charset",
                    "content_type", "delay", "noanswer", "drop", "redirect",
                    "times", "pad", "tail", "no_length", "hold", "pace_ms",
                    "piece", "stop_after", "drip_ms"}
                   "hold": a name; the answer waits until that name is
                   released (or a reset, or the fake stops), then goes on
                   as the rest of the rule says;
                   "pad": that many more bytes ("x") after the body, made
                   here so a huge answer need not cross the control channel,
                   then "tail";
                   "no_length": sent without Content-Length, closed at the end;
                   "pace_ms": the padding goes out "piece" bytes (4096) at a
                   time, one piece every pace_ms: a slow line;
                   "stop_after": after that many bytes of padding nothing
                   more is sent and the connection stays open until the
                   client closes it (or the fake stops): a host that stalls;
                   "drip_ms": after the body, one byte ("x") every drip_ms
                   without end, no Content-Length: a host that keeps a
                   connection alive with next to nothing, until the client
                   closes it (seen at once) or the fake stops
  POST /release    {"hold": "name"}   answers held under that name go out
  GET  /streams    every padded or dripped answer so far: path, bytes sent,
                   ended (the client closed it or it was sent whole),
                   stopped (it reached its "stop_after"), closed (the
                   client closed it first), client (its address:port)
  POST /stream     {"path", "hold", "bound", "quiet_ms", "appear_ms"}:
                   releases "hold" and watches the latest padded answer on
                   that path; answers once it has ended, has sent "bound"
                   bytes, or has sent nothing for "quiet_ms" (500), with
                   {"sent", "ended", "stalled"}; 404 when no such answer has
                   begun within "appear_ms" (30000)
  GET  /requests   every request so far, in arrival order
  GET  /phonebook?user=name   the server's records of that user
"""

import argparse
import json
import os
import secrets
import select
import signal
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROLES = ("service", "related", "product", "iplookup")


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.stop = threading.Event()
        # Held answers wait on this; a reset lets every one of them go.
        self.holds = threading.Condition(self.lock)
        self.hold_round = 0
        self.reset()

    def reset(self):
        with getattr(self, "lock", threading.Lock()):
            self.requests = []
            self.rules = []
            self.users = {"13800138000": "secret"}
            self.sessions = {}  # (role, token) -> user name
            self.phonebooks = {}  # user -> list of records
            self.next_node = 1000
            self.sms = []
            self.callbacks = []
            self.released = set()
            self.hold_round += 1
            self.holds.notify_all()
            self.streams = []  # padded answers, each a Stream


class Stream:
    """A padded answer as it goes out: what the client has taken so far."""

    def __init__(self, path, client):
        self.path = path
        self.client = "%s:%d" % client[:2]
        self.sent = 0
        self.ended = False
        self.stopped = False
        self.closed = False
        self.conn = None  # a dripping answer's connection

    def view(self):
        if not self.closed and self.conn is not None and closed_by_peer(self.conn):
            # As the connection stands now, not as the dripping thread last
            # saw it.
            self.closed = True
        return {"path": self.path, "sent": self.sent, "ended": self.ended,
                "stopped": self.stopped, "closed": self.closed, "client": self.client}


def closed_by_peer(conn):
    """Whether the peer has closed the connection (or reset it): its end of
    file is waiting to be read."""
    try:
        readable, _, _ = select.select([conn], [], [], 0)
        return bool(readable) and not conn.recv(1, socket.MSG_PEEK)
    except (OSError, ValueError):
        return True


STATE = State()


def release(name):
    """Answers held under `name` go out, and later ones under it are not held."""
    with STATE.holds:
        STATE.released.add(str(name))
        STATE.holds.notify_all()


def parse_pairs(text):
    """Ordered (name, value) pairs of a query or form body, decoded."""
    pairs = []
    if not text:
        return pairs
    for piece in text.split("&"):
        name, sep, value = piece.partition("=")
        pairs.append([urllib.parse.unquote_plus(name),
                      urllib.parse.unquote_plus(value) if sep else None])
    return pairs


def first(pairs, name):
    for k, v in pairs:
        if k == name:
            return v
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    role = None  # set per server class

    def log_message(self, fmt, *args):  # quiet: the tests read /requests
        pass

    # -- plumbing -----------------------------------------------------------
    def _read_body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n > 0 else b""

    def _cookies(self):
        out = {}
        for header in self.headers.get_all("Cookie") or []:
            for part in header.split(";"):
                k, sep, v = part.strip().partition("=")
                if sep:
                    out[k] = v
        return out

    def _send(self, status, body, charset="utf-8", content_type="text/plain",
              headers=None, pad=0, no_length=False, tail="", pace_ms=0, piece=4096,
              stop_after=None, drip_ms=0):
        data = body.encode(charset) if isinstance(body, str) else body
        end = tail.encode(charset)
        self.send_response(status)
        self.send_header("Content-Type", "%s; charset=%s" % (content_type, charset))
        if no_length or drip_ms:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(data) + pad + len(end)))
        for k, v in (headers or []):
            self.send_header(k, v)
        stream = None
        if pad > 0 or drip_ms:
            stream = Stream(self.path.partition("?")[0], self.client_address)
            with STATE.lock:
                STATE.streams.append(stream)
        self.end_headers()
        try:
            self.wfile.write(data)
            if drip_ms:
                self._drip(stream, drip_ms / 1000.0)
                return
            block = memoryview(b"x" * (max(1, int(piece)) if pace_ms else 65536))
            while pad > 0 and not STATE.stop.is_set():
                if stop_after is not None and stream.sent >= stop_after:
                    stream.stopped = True
                    self._stall()
                    return
                n = min(pad, len(block))
                if stop_after is not None:
                    n = min(n, stop_after - stream.sent)
                self.wfile.write(block[:n])
                pad -= n
                stream.sent += n
                if pace_ms:
                    STATE.stop.wait(pace_ms / 1000.0)
            self.wfile.write(end)
            self.wfile.flush()
        except OSError:
            # The client may give up on a huge answer part-way.
            self.close_connection = True
            if stream:
                stream.closed = True
        finally:
            if stream:
                stream.ended = True

    def _drip(self, stream, every):
        """One byte every `every` seconds until the client closes the
        connection, which is noticed as soon as it comes, or the fake stops."""
        self.wfile.flush()
        self.close_connection = True
        conn = self.connection
        stream.conn = conn
        while not STATE.stop.is_set():
            readable, _, _ = select.select([conn], [], [], every)
            if readable:
                try:
                    if not conn.recv(4096):
                        stream.closed = True
                        return
                except OSError:
                    stream.closed = True
                    return
                continue
            conn.sendall(b"x")
            stream.sent += 1

    def _stall(self):
        """Sends nothing more and keeps the connection until the client
        closes it, two minutes at most."""
        self.wfile.flush()
        self.close_connection = True
        conn = self.connection
        deadline = time.monotonic() + 120
        while not STATE.stop.is_set() and time.monotonic() < deadline:
            readable, _, _ = select.select([conn], [], [], 0.05)
            if readable:
                try:
                    if not conn.recv(4096):
                        return
                except OSError:
                    return

    def _match_rule(self, path):
        with STATE.lock:
            for rule in STATE.rules:
                if rule.get("role") not in (None, self.role):
                    continue
                if rule.get("path") not in (None, path):
                    continue
                times = rule.get("times")
                if times is not None:
                    if times <= 0:
                        continue
                    rule["times"] = times - 1
                return dict(rule)
        return None

    def _handle(self, method):
        raw_path, _, query = self.path.partition("?")
        body = self._read_body() if method == "POST" else b""
        query_pairs = parse_pairs(query)
        body_text = body.decode("utf-8", "replace")
        form_pairs = parse_pairs(body_text) if method == "POST" else []
        record = {
            "role": self.role,
            "method": method,
            "path": raw_path,
            "query": query,
            "params": query_pairs,
            "body": body_text,
            "form": form_pairs,
            "headers": {k: v for k, v in self.headers.items()},
            "cookies": self._cookies(),
            "http_version": self.request_version,
        }
        with STATE.lock:
            STATE.requests.append(record)

        rule = self._match_rule(raw_path)
        if rule:
            if rule.get("hold") is not None:
                self._wait_release(str(rule["hold"]))
            if rule.get("noanswer"):
                # Hold the connection without a reply until the fake stops.
                STATE.stop.wait(120)
                self.close_connection = True
                return
            if rule.get("drop"):
                # Close at once without a reply: a network failure.
                self.close_connection = True
                return
            if rule.get("delay"):
                STATE.stop.wait(float(rule["delay"]))
            if rule.get("redirect"):
                self._send(int(rule.get("status", 302)), "",
                           headers=[("Location", rule["redirect"])])
                return
            if "body" in rule:
                self._send(int(rule.get("status", 200)), rule["body"],
                           charset=rule.get("charset", "utf-8"),
                           content_type=rule.get("content_type", "text/plain"),
                           pad=int(rule.get("pad", 0)),
                           tail=rule.get("tail", ""),
                           no_length=bool(rule.get("no_length")),
                           pace_ms=float(rule.get("pace_ms", 0)),
                           piece=int(rule.get("piece", 4096)),
                           stop_after=(int(rule["stop_after"]) if rule.get("stop_after") is not None
                                       else None),
                           drip_ms=float(rule.get("drip_ms", 0)))
                return
            if rule.get("status") and int(rule["status"]) != 200:
                self._send(int(rule["status"]), "error")
                return
        params = form_pairs if method == "POST" else query_pairs
        handler = ROUTES.get((self.role, raw_path))
        if handler is None:
            self._send(404, "not found")
            return
        status, text, extra = handler(self, params)
        self._send(status, text, headers=extra)

    def _wait_release(self, name):
        # Bounded like a silent host: nothing waits past two minutes.
        deadline = time.monotonic() + 120
        with STATE.holds:
            start = STATE.hold_round
            while (name not in STATE.released and STATE.hold_round == start
                   and not STATE.stop.is_set()):
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                STATE.holds.wait(min(left, 0.5))

    def do_GET(self):
        self._handle("GET")

    def do_POST(self):
        self._handle("POST")

    # -- sessions -----------------------------------------------------------
    def _open_session(self, user):
        token = secrets.token_hex(8)
        with STATE.lock:
            STATE.sessions[(self.role, token)] = user
        return [("Set-Cookie", "JSESSIONID=%s; Path=/" % token)]

    def _session_user(self):
        token = self._cookies().get("JSESSIONID")
        with STATE.lock:
            return STATE.sessions.get((self.role, token))


def check_password(user, password):
    with STATE.lock:
        return user is not None and STATE.users.get(user) == password


# -- service web host ---------------------------------------------------------
def web_login(h, p):
    user, password = first(p, "name"), first(p, "pass")
    if first(p, "loginType") != "0":
        return 200, "3|Bad login type|", []
    if not check_password(user, password):
        return 200, "1|Wrong user name or password|", []
    return 200, "0|OK", h._open_session(user)


def phonebook_query(h, p):
    user = h._session_user()
    if user is None:
        return 200, "9|Not logged in|", []
    with STATE.lock:
        records = list(STATE.phonebooks.get(user, []))
    return 200, json.dumps({"records": records}, ensure_ascii=False), []


def free_rate(h, p):
    return 200, '{"minute": "120", "rate": 0.1, "free_minute": 0}', []


# -- related web host ---------------------------------------------------------
def direct_login(h, p):
    user, password = first(p, "name"), first(p, "password")
    url = first(p, "url")
    ok = first(p, "loginType") == "0" and check_password(user, password)
    if url is not None:
        # The call-back request rides on the direct log-in.
        if not ok:
            return 200, "1|Wrong user name or password|", []
        with STATE.lock:
            STATE.callbacks.append({"user": user, "url": url,
                                    "caller": first(p, "caller")})
        return 200, "0|Callback requested", []
    if not ok:
        return 200, 'var data = "1|Wrong user name or password|";', []
    return 200, 'var data = "0|OK";', h._open_session(user)


def phonebook_set(h, p):
    user = h._session_user()
    if user is None:
        return 200, "9|Not logged in|", []
    kind = first(p, "type")
    node = first(p, "id")
    with STATE.lock:
        book = STATE.phonebooks.setdefault(user, [])
        if kind == "-1":
            book[:] = [r for r in book if str(r.get("nodeid")) != node]
            return 200, "0|deleted", []
        fields = {
            "addresstype": first(p, "addressType"),
            "deviceType": first(p, "deviceType"),
            "e164": first(p, "e164"),
            "name": first(p, "name"),
            "department": first(p, "department"),
            "memo": first(p, "memo"),
            "shorte164": first(p, "shortE164") or "",
        }
        if node == "-1":
            STATE.next_node += 1
            fields["nodeid"] = STATE.next_node
            book.append(fields)
            # loose object notation, as the service writes it
            return 200, "{records:[{nodeid:%d}]}" % STATE.next_node, []
        for r in book:
            if str(r.get("nodeid")) == node:
                r.update({k: v for k, v in fields.items() if k != "shorte164"})
        return 200, "0|updated", []


def valid_days(h, p):
    if not check_password(first(p, "account"), first(p, "password")):
        return 200, "1|Wrong user name or password|", []
    return 200, "0|1;30;x&2;10;y&", []


def sms_send(h, p):
    if not check_password(first(p, "e164"), first(p, "password")):
        return 200, "1,Wrong user name or password", []
    with STATE.lock:
        STATE.sms.append({k: v for k, v in p})
    return 200, "0,Sent", []


# -- product web host ---------------------------------------------------------
def user_url(h, p):
    if first(p, "resellname") is not None:
        return 200, json.dumps({"register": "http://reg.example/r",
                                "forget_pw": "http://reg.example/f",
                                "home": "http://reg.example/h"}), []
    if not check_password(first(p, "username"), first(p, "password")):
        return 200, "{}", []
    return 200, json.dumps({"myaccount": "http://reg.example/me",
                            "shop": "http://reg.example/shop",
                            "buycredits": "http://reg.example/buy"}), []


# -- IP-geolocation service ---------------------------------------------------
def ip_lookup(h, p):
    if first(p, "format") != "js":
        return 200, "-2", []
    return 200, ('var remote_ip_info = {"ret":1,"start":-1,"end":-1,'
                 '"country":"\\u4e2d\\u56fd","province":"\\u5e7f\\u4e1c",'
                 '"city":"\\u6df1\\u5733","district":"","isp":"\\u7535\\u4fe1",'
                 '"type":"","desc":""};'), []


ROUTES = {
    ("service", "/chs/login.jsp"): web_login,
    ("service", "/chs/phonebook/query-cus-phonebook.jsp"): phonebook_query,
    ("service", "/wap/interface/QueryFreeRate.jsp"): free_rate,
    ("related", "/chs/directloginc.jsp"): direct_login,
    ("related", "/chs/phonebook/set-cus-phonebook.jsp"): phonebook_set,
    ("related", "/wap/interface/getsuite_validdays.jsp"): valid_days,
    ("related", "/wap/interface/SmsInterface.jsp"): sms_send,
    ("product", "/Interface/get_user_url.jsp"): user_url,
    ("iplookup", "/iplookup/iplookup.php"): ip_lookup,
}


class ControlHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _reply(self, obj, status=200):
        data = json.dumps(obj, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        path, _, query = self.path.partition("?")
        with STATE.lock:
            if path == "/requests":
                return self._reply(STATE.requests)
            if path == "/phonebook":
                user = first(parse_pairs(query), "user")
                return self._reply(STATE.phonebooks.get(user, []))
            if path == "/sms":
                return self._reply(STATE.sms)
            if path == "/callbacks":
                return self._reply(STATE.callbacks)
            if path == "/streams":
                return self._reply([st.view() for st in STATE.streams])
        self._reply({"error": "unknown"}, 404)

    def _watch(self, arg):
        """Lets a held padded answer go and follows it until it ends, passes
        its bound or stops moving: a client that reads none of it must stop
        it within what its buffers hold."""
        if arg.get("hold") is not None:
            release(arg.get("hold"))
        deadline = time.monotonic() + 30
        appear = time.monotonic() + float(arg.get("appear_ms", 30000)) / 1000.0
        stream = None
        while stream is None and time.monotonic() < min(deadline, appear):
            with STATE.lock:
                found = [st for st in STATE.streams if st.path == arg.get("path")]
            stream = found[-1] if found else None
            if stream is None:
                time.sleep(0.01)
        if stream is None:
            return self._reply({"error": "no such stream"}, 404)
        bound = int(arg.get("bound", 1 << 62))
        quiet = float(arg.get("quiet_ms", 500)) / 1000.0
        last, since = -1, time.monotonic()
        while not stream.ended and stream.sent < bound and time.monotonic() < deadline:
            if stream.sent != last:
                last, since = stream.sent, time.monotonic()
            elif last > 0 and time.monotonic() - since >= quiet:
                break
            time.sleep(0.01)
        stalled = not stream.ended and stream.sent < bound and time.monotonic() < deadline
        self._reply({"sent": stream.sent, "ended": stream.ended, "stalled": stalled})

    def do_POST(self):
        n = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(n) if n else b""
        try:
            arg = json.loads(raw.decode("utf-8")) if raw else {}
        except ValueError:
            return self._reply({"error": "bad json"}, 400)
        if self.path == "/reset":
            STATE.reset()
            return self._reply({"ok": True})
        if self.path == "/stream":
            return self._watch(arg)
        if self.path == "/release":
            release(arg.get("hold"))
            return self._reply({"ok": True})
        with STATE.lock:
            if self.path == "/users":
                STATE.users.update(arg)
            elif self.path == "/rule":
                STATE.rules.append(arg)
            elif self.path == "/phonebook":
                STATE.phonebooks[arg["user"]] = list(arg["records"])
            else:
                return self._reply({"error": "unknown"}, 404)
        self._reply({"ok": True})


def serve(server):
    server.serve_forever(poll_interval=0.2)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--base-addr", default="127.0.0.1",
                    help="first loopback address; roles take the next ones")
    ap.add_argument("--watch-stdin", action="store_true",
                    help="stop when stdin reaches its end")
    args = ap.parse_args()
    base = args.base_addr.split(".")
    if base[0] != "127":
        sys.exit("fakeweb serves on loopback only")

    servers = {}
    for i, role in enumerate(ROLES):
        addr = ".".join(base[:3] + [str(int(base[3]) + i)])
        cls = type("Handler_" + role, (Handler,), {"role": role})
        servers[role] = ThreadingHTTPServer((addr, 0), cls)
    servers["control"] = ThreadingHTTPServer((args.base_addr, 0), ControlHandler)
    for s in servers.values():
        s.daemon_threads = True
        threading.Thread(target=serve, args=(s,), daemon=True).start()

    urls = {role: "http://%s:%d" % s.server_address[:2] for role, s in servers.items()}
    urls["pid"] = os.getpid()
    print(json.dumps(urls), flush=True)

    def stop(*_):
        STATE.stop.set()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if args.watch_stdin:
        # Also stop when whoever started us goes away.
        threading.Thread(target=lambda: (sys.stdin.read(), stop()), daemon=True).start()
    STATE.stop.wait()
    for s in servers.values():
        s.shutdown()


if __name__ == "__main__":
    main()
