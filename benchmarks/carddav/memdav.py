#!/usr/bin/env python3
"""A small CardDAV server kept in memory, for the sync's benchmark only.

The Debian servers write every card to disk (and Xandikos commits each one to git), so with
thousands of cards their own time hides the client's. This one keeps the books in memory and
answers what a CardDAV client asks of a server: discovery (the well-known address, the
principal, the address book home), PROPFIND with Depth 0 or 1, the addressbook-multiget and
sync-collection reports, GET, PUT and DELETE with strong ETags and If-Match / If-None-Match,
MKCOL, and Basic authentication. HTTP/1.1 with keep-alive, on 127.0.0.1 only.

    memdav.py --port N [--user U --password P]

The user's principal and address book home are /U/ (/user/ when no user is given).
"""

import argparse
import base64
import http.server
import itertools
import threading
import urllib.parse
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

DAV = "DAV:"
CARDDAV = "urn:ietf:params:xml:ns:carddav"
TOKEN_PREFIX = "http://memdav.invalid/sync/"


def tag(ns, name):
    return "{%s}%s" % (ns, name)


def text(value):
    # Carriage returns survive the XML parser only as a character reference.
    return escape(value).replace("\r", "&#13;")


class Book:
    def __init__(self, name):
        self.name = name
        self.cards = {}  # name -> (etag, body, revision)
        self.deleted = {}  # name -> revision
        self.revision = 0

    def token(self):
        return TOKEN_PREFIX + str(self.revision)


class Store:
    def __init__(self, home):
        self.home = home  # "/mario/"
        self.books = {}  # "/mario/book/" -> Book
        self.lock = threading.Lock()
        self.etags = itertools.count(1)

    def split(self, path):
        """(book path, card name) for a path inside the home, else (None, None)."""
        if not path.startswith(self.home):
            return None, None
        rest = path[len(self.home):]
        if not rest or "/" not in rest:
            return None, None
        book, _, card = rest.partition("/")
        return self.home + book + "/", card


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True
    store = None
    authorization = None

    def log_message(self, *args):
        pass

    # --- plumbing -----------------------------------------------------------------------------

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def multistatus(self, responses, token=None):
        out = ['<?xml version="1.0" encoding="utf-8"?>\n'
               '<d:multistatus xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">']
        out.extend(responses)
        if token is not None:
            out.append("<d:sync-token>%s</d:sync-token>" % text(token))
        out.append("</d:multistatus>")
        self.reply(207, "".join(out).encode("utf-8"),
                   [("Content-Type", 'application/xml; charset="utf-8"')])

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def xml(self):
        data = self.body()
        if not data.strip():
            return None
        try:
            return ET.fromstring(data)
        except ET.ParseError:
            return False

    def path_only(self):
        return urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)

    def authorized(self):
        if self.authorization is None or self.headers.get("Authorization") == self.authorization:
            return True
        self.reply(401, b"", [("WWW-Authenticate", 'Basic realm="memdav"')])
        return False

    def handle_one_request(self):
        # Every method is checked for the password first.
        self.raw_requestline = self.rfile.readline(65537)
        if not self.raw_requestline:
            self.close_connection = True
            return
        if not self.parse_request():
            return
        method = getattr(self, "do_" + self.command, None)
        if method is None:
            self.body()
            self.reply(405)
        elif self.authorized():
            method()
        else:
            self.body()
        self.wfile.flush()

    # --- properties ---------------------------------------------------------------------------

    def props_of(self, path):
        """The properties of a resource as {(ns, name): xml}, or None when there is none."""
        s = self.store
        user_home = s.home
        common = {
            (DAV, "current-user-principal"): "<d:href>%s</d:href>" % user_home,
        }
        if path in ("/", user_home):
            props = dict(common)
            props[(DAV, "resourcetype")] = "<d:collection/>" + ("<d:principal/>" if path == user_home else "")
            if path == user_home:
                props[(CARDDAV, "addressbook-home-set")] = "<d:href>%s</d:href>" % user_home
                props[(DAV, "principal-URL")] = "<d:href>%s</d:href>" % user_home
            return props
        book_path, card = s.split(path)
        book = s.books.get(book_path)
        if book is None:
            return None
        if not card:
            props = dict(common)
            props[(DAV, "resourcetype")] = "<d:collection/><card:addressbook/>"
            props[(DAV, "displayname")] = text(book.name)
            props[(DAV, "sync-token")] = text(book.token())
            props[(DAV, "getetag")] = '"book-%d"' % book.revision
            props[(DAV, "supported-report-set")] = (
                "<d:supported-report><d:report><card:addressbook-multiget/></d:report></d:supported-report>"
                "<d:supported-report><d:report><d:sync-collection/></d:report></d:supported-report>")
            return props
        entry = book.cards.get(card)
        if entry is None:
            return None
        return {
            (DAV, "resourcetype"): "",
            (DAV, "getetag"): text(entry[0]),
            (DAV, "getcontenttype"): "text/vcard; charset=utf-8",
            (DAV, "getcontentlength"): str(len(entry[1])),
        }

    @staticmethod
    def response(href, props, wanted):
        """One <d:response>: the wanted properties found, and those not found (404)."""
        found, missing = [], []
        names = wanted if wanted is not None else list(props)
        for ns, name in names:
            prefix = "card" if ns == CARDDAV else "d"
            if (ns, name) in props:
                found.append("<%s:%s>%s</%s:%s>" % (prefix, name, props[(ns, name)], prefix, name))
            elif ns in (DAV, CARDDAV):
                missing.append("<%s:%s/>" % (prefix, name))
        out = ["<d:response><d:href>%s</d:href>" % text(urllib.parse.quote(href))]
        if found:
            out.append("<d:propstat><d:prop>%s</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                       % "".join(found))
        if missing:
            out.append("<d:propstat><d:prop>%s</d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>"
                       % "".join(missing))
        out.append("</d:response>")
        return "".join(out)

    @staticmethod
    def wanted(root):
        """The properties a PROPFIND or REPORT asks for; None for all of them."""
        if root is None:
            return None
        prop = root.find(tag(DAV, "prop"))
        if prop is None:
            return None
        names = []
        for child in prop:
            ns, _, name = child.tag[1:].partition("}")
            names.append((ns, name))
        return names

    # --- methods ------------------------------------------------------------------------------

    def do_OPTIONS(self):
        self.body()
        self.reply(200, b"", [("DAV", "1, 2, 3, addressbook"),
                              ("Allow", "OPTIONS, GET, HEAD, PUT, DELETE, PROPFIND, REPORT, MKCOL")])

    def do_PROPFIND(self):
        root = self.xml()
        if root is False:
            return self.reply(400)
        path = self.path_only()
        if path.rstrip("/") == "/.well-known/carddav":
            return self.reply(301, b"", [("Location", "/")])
        wanted = self.wanted(root)
        depth = self.headers.get("Depth", "infinity")
        with self.store.lock:
            if not path.endswith("/") and self.props_of(path + "/") is not None:
                path += "/"
            props = self.props_of(path)
            if props is None:
                return self.reply(404)
            responses = [self.response(path, props, wanted)]
            if depth != "0":
                if path == "/":
                    children = [self.store.home]
                elif path == self.store.home:
                    children = sorted(self.store.books)
                elif path in self.store.books:
                    children = [path + name for name in self.store.books[path].cards]
                else:
                    children = []
                responses.extend(self.response(c, self.props_of(c), wanted) for c in children)
        self.multistatus(responses)

    def do_REPORT(self):
        root = self.xml()
        if root is None or root is False:
            return self.reply(400)
        path = self.path_only()
        with self.store.lock:
            book = self.store.books.get(path if path.endswith("/") else path + "/")
            if book is None:
                return self.reply(404)
            if root.tag == tag(CARDDAV, "addressbook-multiget"):
                return self.multiget(book, root)
            if root.tag == tag(DAV, "sync-collection"):
                return self.sync_collection(book, root)
        self.reply(501)

    def card_props(self, book, name, wanted):
        etag, body, _ = book.cards[name]
        props = {(DAV, "getetag"): text(etag), (DAV, "getcontenttype"): "text/vcard; charset=utf-8"}
        if wanted is not None and (CARDDAV, "address-data") in wanted:
            props[(CARDDAV, "address-data")] = text(body.decode("utf-8"))
        return props

    def multiget(self, book, root):
        wanted = self.wanted(root)
        responses = []
        for href in root.findall(tag(DAV, "href")):
            path = urllib.parse.unquote(urllib.parse.urlsplit((href.text or "").strip()).path)
            book_path, name = self.store.split(path)
            if book_path == self.store.home + book.name + "/" and name in book.cards:
                responses.append(self.response(path, self.card_props(book, name, wanted), wanted))
            else:
                responses.append("<d:response><d:href>%s</d:href><d:status>HTTP/1.1 404 Not Found</d:status>"
                                 "</d:response>" % text(urllib.parse.quote(path)))
        self.multistatus(responses)

    def sync_collection(self, book, root):
        """RFC 6578: the cards changed and deleted since the token; every card for no token."""
        given = (root.findtext(tag(DAV, "sync-token")) or "").strip()
        since = 0
        if given:
            number = given[len(TOKEN_PREFIX):] if given.startswith(TOKEN_PREFIX) else ""
            if not number.isdigit() or int(number) > book.revision:
                return self.reply(403, b'<?xml version="1.0" encoding="utf-8"?>'
                                       b'<d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>',
                                  [("Content-Type", 'application/xml; charset="utf-8"')])
            since = int(number)
        wanted = self.wanted(root)
        base = self.store.home + book.name + "/"
        responses = [self.response(base + name, self.card_props(book, name, wanted), wanted)
                     for name, (_, _, revision) in book.cards.items() if revision > since]
        if since:
            responses.extend("<d:response><d:href>%s</d:href><d:status>HTTP/1.1 404 Not Found</d:status>"
                             "</d:response>" % text(urllib.parse.quote(base + name))
                             for name, revision in book.deleted.items() if revision > since)
        self.multistatus(responses, book.token())

    def do_MKCOL(self):
        self.body()
        book_path, name = self.store.split(self.path_only().rstrip("/") + "/")
        if book_path is None or name:
            return self.reply(403)
        with self.store.lock:
            if book_path in self.store.books:
                return self.reply(405)
            self.store.books[book_path] = Book(book_path[len(self.store.home):-1])
        self.reply(201)

    def locate(self):
        book_path, name = self.store.split(self.path_only())
        return self.store.books.get(book_path), name

    def do_GET(self):
        with self.store.lock:
            book, name = self.locate()
            entry = book.cards.get(name) if book and name else None
        if entry is None:
            return self.reply(404)
        self.reply(200, entry[1], [("ETag", entry[0]), ("Content-Type", "text/vcard; charset=utf-8")])

    do_HEAD = do_GET

    def do_PUT(self):
        data = self.body()
        if_match = self.headers.get("If-Match")
        if_none_match = self.headers.get("If-None-Match")
        with self.store.lock:
            book, name = self.locate()
            if book is None or not name:
                return self.reply(409)
            entry = book.cards.get(name)
            if (if_none_match == "*" and entry is not None) or (
                    if_match is not None and (entry is None or (if_match != "*" and if_match != entry[0]))):
                return self.reply(412)
            book.revision += 1
            etag = '"%d"' % next(self.store.etags)
            book.cards[name] = (etag, data, book.revision)
            book.deleted.pop(name, None)
        self.reply(204 if entry is not None else 201, b"", [("ETag", etag)])

    def do_DELETE(self):
        self.body()
        if_match = self.headers.get("If-Match")
        with self.store.lock:
            book, name = self.locate()
            entry = book.cards.get(name) if book and name else None
            if entry is None:
                return self.reply(404)
            if if_match is not None and if_match != "*" and if_match != entry[0]:
                return self.reply(412)
            book.revision += 1
            del book.cards[name]
            book.deleted[name] = book.revision
        self.reply(204)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    args = parser.parse_args()
    Handler.store = Store("/%s/" % (args.user or "user"))
    if args.user:
        Handler.authorization = "Basic " + base64.b64encode(
            ("%s:%s" % (args.user, args.password)).encode("utf-8")).decode("ascii")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    print("memdav on http://127.0.0.1:%d/" % args.port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
