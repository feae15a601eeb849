#!/usr/bin/env python3
"""Serves the web page (build/web/) on http://127.0.0.1:PORT/ until Ctrl-C: ./play --web.

  serve.py FOLDER [PORT]    (PORT 0: any free one; the line it prints names it)

The program, its data and scripts go gzipped to a browser that accepts it (Content-Encoding
negotiated from Accept-Encoding), as a real host serves them: about 2.8 MiB sent, not 7.4.
"""
import email.utils
import functools
import gzip
import http.server
import io
import os
import sys
import threading

# What compresses; the icons are PNG already.
COMPRESSED = {".js", ".wasm", ".data", ".html", ".json", ".webmanifest", ".css"}


def accepts_gzip(header):
    """Whether an Accept-Encoding value takes gzip (a q of 0 refuses it)."""
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        if name.strip().lower() in ("gzip", "*"):
            q = params.strip()
            if q.startswith("q="):
                try:
                    return float(q[2:]) > 0
                except ValueError:
                    return False
            return True
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".wasm": "application/wasm",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }
    # Each file compressed once per version of it: (path, mtime, size) -> bytes.
    packed = {}
    packed_lock = threading.Lock()

    def end_headers(self):
        # Every load asks whether a file changed, so a rebuilt page is seen at once.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if os.path.splitext(path)[1] not in COMPRESSED or not os.path.isfile(path):
            return super().send_head()
        if not accepts_gzip(self.headers.get("Accept-Encoding")):
            return super().send_head()
        st = os.stat(path)
        since = self.headers.get("If-Modified-Since")
        if since and "If-None-Match" not in self.headers:
            try:
                if int(st.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(304)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, IndexError, OverflowError):
                pass
        key = (path, st.st_mtime_ns, st.st_size)
        with self.packed_lock:
            body = self.packed.get(key)
            if body is None:
                with open(path, "rb") as f:
                    body = gzip.compress(f.read(), compresslevel=9, mtime=0)
                self.packed[key] = body
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(int(st.st_mtime)))
        self.end_headers()
        return io.BytesIO(body)

    def log_message(self, *args):
        pass  # the page's own console says what it does


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=folder))
    except OSError as e:
        sys.exit(f"web: cannot serve on 127.0.0.1:{port}: {e.strerror}")
    print(f"The game is on http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
