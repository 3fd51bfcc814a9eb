#!/usr/bin/env python3
"""Runs a command with the fake web hosts and a feed server on loopback.

    with_fakes.py FEED_DIR BASE_ADDR -- command args...

The fake web service (tools/fakeweb) takes BASE_ADDR and the addresses after
it; the feeds are served from FEED_DIR on the address before it. Both listen
on ephemeral ports, handed to the command through ZK_WEB_* and ZK_NEWS_HOST.
Both are stopped, by their own process ids, when the command ends.
"""

import functools
import http.server
import json
import os
import subprocess
import sys
import threading

here = os.path.dirname(os.path.abspath(__file__))
fakeweb = os.path.join(here, "..", "..", "tools", "fakeweb", "fakeweb.py")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, fmt, *args):
        pass


def main():
    feed_dir, base = sys.argv[1], sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    parts = base.split(".")
    feed_addr = ".".join(parts[:3] + [str(int(parts[3]) - 1)])

    handler = functools.partial(QuietHandler, directory=feed_dir)
    feeds = http.server.ThreadingHTTPServer((feed_addr, 0), handler)
    feeds.daemon_threads = True
    threading.Thread(target=feeds.serve_forever, daemon=True).start()

    web = subprocess.Popen([sys.executable, fakeweb, "--base-addr", base, "--watch-stdin"],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        urls = json.loads(web.stdout.readline())
        env = dict(os.environ)
        env.update({
            "ZK_WEB_SERVICE": urls["service"],
            "ZK_WEB_RELATED": urls["related"],
            "ZK_WEB_PRODUCT": urls["product"],
            "ZK_WEB_IPLOOKUP": urls["iplookup"],
            "ZK_NEWS_HOST": "%s:%d" % feeds.server_address[:2],
        })
        return subprocess.call(command, env=env)
    finally:
        web.stdin.close()
        try:
            web.wait(timeout=10)
        except subprocess.TimeoutExpired:
            web.kill()
            web.wait()
        feeds.shutdown()


if __name__ == "__main__":
    sys.exit(main())
