#!/usr/bin/env python3
"""Serves the browser build (build/web) on 127.0.0.1 and prints its address.
Usage: scripts/web-serve.py [--port N] [--dir DIR]"""

import argparse
import functools
import http.server
import os

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--port", type=int, default=8080, help="port (default 8080)")
parser.add_argument("--dir", default=os.path.join(os.path.dirname(__file__), "..", "build", "web"))
args = parser.parse_args()
root = os.path.abspath(args.dir)
if not os.path.isfile(os.path.join(root, "index.html")):
    raise SystemExit(f"web-serve: {root} has no index.html (./dev web builds it)")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream"}

    def end_headers(self):
        # A rebuilt game is picked up on reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port),
                                         functools.partial(Handler, directory=root))
print(f"Vantor in the browser: http://127.0.0.1:{args.port}/  (Ctrl-C stops)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
