#!/usr/bin/env python3
"""Serves the finished page folder on 127.0.0.1 (only this machine can reach it) and prints the
address. The page is plain static files; any static file server will do for hosting it.

    serve.py PAGE_DIR [--port N]     (port 0 picks a free one)
"""
import argparse
import functools
import http.server
import os
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".html": "text/html; charset=utf-8"}

    def end_headers(self):
        # A rebuilt page is picked up at the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("page")
    ap.add_argument("--port", type=int, default=8080)
    a = ap.parse_args()
    if not os.path.isfile(os.path.join(a.page, "index.html")):
        print(f"serve.py: no index.html in {a.page}", file=sys.stderr)
        return 2
    handler = functools.partial(PageHandler, directory=a.page)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler)
    except OSError as e:
        print(f"serve.py: cannot listen on 127.0.0.1:{a.port}: {e.strerror} (try --port 0)", file=sys.stderr)
        return 1
    print(f"Nana's Day is served at http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
