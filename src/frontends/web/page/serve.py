#!/usr/bin/env python3
"""Serves the page's folder on 127.0.0.1 until Ctrl-C: each file that has a gzip-compressed
copy beside it (NAME.gz: the page, its script, the program) from that copy where the browser
accepts gzip, each with its own type. Every answer says "Cache-Control: no-cache": the browser
asks again each time (a new version is seen at once), and offline the worker's cache answers.

    serve.py DIR PORT
"""
import http.server
import os
import sys

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.ico': 'image/x-icon',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
}


def accepts_gzip(header):
    """Whether an Accept-Encoding header takes gzip (not with q=0)."""
    for part in (header or '').split(','):
        name, _, params = part.strip().partition(';')
        if name.strip().lower() not in ('gzip', '*'):
            continue
        q = params.strip().lower()
        if q.startswith('q='):
            try:
                return float(q[2:]) > 0
            except ValueError:
                return False
        return True
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split('?', 1)[0].endswith('/'):
            path = os.path.join(path, 'index.html')
        packed = path + '.gz'
        if not (os.path.isfile(path) and os.path.isfile(packed)):
            return super().send_head()
        if not accepts_gzip(self.headers.get('Accept-Encoding')):
            self.vary = True
            return super().send_head()
        try:
            f = open(packed, 'rb')
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(os.fstat(f.fileno()).st_size))
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        return f

    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        # The plain copy of a file that has a compressed one differs by the request's header.
        if getattr(self, 'vary', False):
            self.send_header('Vary', 'Accept-Encoding')
            self.vary = False
        super().end_headers()


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: serve.py DIR PORT')
    folder, port = sys.argv[1], int(sys.argv[2])

    def handler(*args, **kwargs):
        return Handler(*args, directory=folder, **kwargs)

    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
    print(f'Serving on http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops)',
          file=sys.stderr, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
