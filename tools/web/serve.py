#!/usr/bin/env python3
"""Serves the browser version (build/web/) on 127.0.0.1.

The page is cross-origin isolated (the headers below), so browsers give it SharedArrayBuffer and
precise timers, and every file is sent compressed when the browser accepts gzip, as a real host
would. Every answer carries validators (ETag, Last-Modified), so a browser asks again cheaply
(304) instead of downloading again; the files named after their content's hash never change and
may be kept for a year. Usage: serve.py [--port N] [--root DIR]; prints
"serving http://127.0.0.1:N/" when ready.
"""
import argparse
import email.utils
import functools
import gzip
import hashlib
import http.server
import os
import re
import sys

HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
}
COMPRESSIBLE = (".html", ".js", ".wasm", ".data", ".json", ".css", ".webmanifest")
HASHED = re.compile(r"\.[0-9a-f]{16}\.[a-z]+$")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".js": "text/javascript", ".webmanifest": "application/manifest+json"}
    body_cache = {}  # (path, mtime, size, gzip) -> (body, etag)

    def end_headers(self):
        for k, v in HEADERS.items():
            self.send_header(k, v)
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("QUARNEL_SERVE_QUIET") != "1":
            super().log_message(fmt, *args)

    def do_HEAD(self):
        self.answer(send_body=False)

    def do_GET(self):
        self.answer(send_body=True)

    def answer(self, send_body):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "Not Found")
            return
        compress = "gzip" in self.headers.get("Accept-Encoding", "") and path.endswith(COMPRESSIBLE)
        stat = os.stat(path)
        key = (path, stat.st_mtime_ns, stat.st_size, compress)
        cached = self.body_cache.get(key)
        if cached is None:
            with open(path, "rb") as f:
                raw = f.read()
            body = gzip.compress(raw, compresslevel=9, mtime=0) if compress else raw
            # The content's hash, told apart by encoding: a gzip body is another representation.
            etag = '"%s%s"' % (hashlib.sha256(raw).hexdigest()[:20], "-gz" if compress else "")
            cached = self.body_cache[key] = (body, etag)
        body, etag = cached
        last_modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        if self.not_modified(etag, stat.st_mtime):
            self.send_response(304)
            self.send_validators(etag, last_modified, path)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if compress:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.send_validators(etag, last_modified, path)
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def not_modified(self, etag, mtime):
        tags = self.headers.get("If-None-Match")
        if tags is not None:
            return any(t.strip() in (etag, "*", "W/" + etag) for t in tags.split(","))
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                return int(mtime) <= email.utils.parsedate_to_datetime(since).timestamp()
            except (TypeError, ValueError):
                return False
        return False

    def send_validators(self, etag, last_modified, path):
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", last_modified)
        # Hashed names never change; everything else is asked about again each time (a 304).
        long_lived = HASHED.search(os.path.basename(path))
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if long_lived else "no-cache")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=int(os.environ.get("QUARNEL_WEB_PORT", "8080")))
    parser.add_argument("--root", default=os.path.join(here, "..", "..", "build", "web"))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if not os.path.isfile(os.path.join(root, "index.html")):
        sys.exit(f"serve: {root} has no index.html; build it with ./quarnel web")
    handler = functools.partial(Handler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    print(f"serving http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
