/*
 * Resolves hrefs written by a CardDAV server against the address book's URL and tells whether each
 * one names the book itself or a card inside it. resolve() turns absolute, scheme-relative,
 * absolute-path and relative hrefs into a path, refusing other origins, queries and fragments,
 * then removes dot segments and compares canonical forms with the book's path. canonical() also
 * serves as the key that matches different spellings of one path.
 */
#include "carddav/DavHref.h"

#include <QRegularExpression>
#include <QStringList>

namespace DavHref {

namespace {

bool isDot(const QString& segment)
{
    // Accepts "." and its escaped form, in either case.
    return segment == QLatin1String(".") || segment.compare(QLatin1String("%2e"), Qt::CaseInsensitive) == 0;
}

bool isDotDot(const QString& segment)
{
    // 2, 4 and 6 are the only lengths of ".." with zero, one or both dots escaped: ".%2E" has 4.
    if (segment.size() != 2 && segment.size() != 4 && segment.size() != 6)
        return false;
    QString s = segment.toLower();
    s.replace(QLatin1String("%2e"), QLatin1String("."));
    return s == QLatin1String("..");
}

// RFC 3986, 5.2.4, on the path as written: an escaped dot counts as a dot, since the server
// (and Qt, before sending) decodes it.
QString removeDots(const QString& path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    QStringList out;
    bool endsInDirectory = false;
    for (qsizetype i = 1; i < segments.size(); ++i) { // segments[0] is empty: the path starts with '/'
        const QString& s = segments[i];
        endsInDirectory = false;
        if (isDot(s)) {
            endsInDirectory = true;
        } else if (isDotDot(s)) {
            // ".." at the root stays at the root.
            if (!out.isEmpty())
                out.removeLast();
            endsInDirectory = true;
        } else {
            out.append(s);
        }
    }
    QString result = QLatin1Char('/') + out.join(QLatin1Char('/'));
    // A path ending in a dot segment names a directory: "/a/b/.." gives "/a/".
    if (endsInDirectory && !result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result;
}

// A segment that a server decoding "%2F" before looking would read as "." or "..": a way out of
// the book that no honest server writes.
bool hidesDots(const QString& path)
{
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (!segment.contains(QLatin1Char('%')))
            continue;
        // Decoding before splitting on '/' and '\' finds a segment such as "x%2F.." that reads as
        // "x/..".
        const QByteArray decoded = QByteArray::fromPercentEncoding(segment.toUtf8());
        for (const QByteArray& part : decoded.split('/')) {
            for (const QByteArray& piece : part.split('\\')) {
                if (piece == "." || piece == "..")
                    return true;
            }
        }
    }
    return false;
}

int portOf(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QUrl originOf(const QUrl& url)
{
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    // An absent port stays absent rather than becoming the scheme's default.
    origin.setPort(url.port());
    return origin;
}

QString canonical(const QString& path)
{
    // Parsed behind a placeholder host, so only QUrl's normalization of the path applies, and
    // returned fully encoded.
    return QUrl::fromEncoded("http://h" + path.toUtf8(), QUrl::TolerantMode).path(QUrl::FullyEncoded);
}

QString bookPath(const QUrl& book)
{
    // The trailing slash lets relative hrefs join under the book and keeps "/book2/" from passing
    // a prefix test against "/book/".
    QString path = book.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QUrl urlOf(const QUrl& book, const QString& path)
{
    // Keeps the scheme, host and port, without user info.
    const QByteArray origin = book.toEncoded(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                             | QUrl::RemoveFragment);
    return QUrl::fromEncoded(origin + path.toUtf8(), QUrl::TolerantMode);
}

Resolved resolve(const QUrl& book, const QString& href)
{
    Resolved r;
    QString h = href.trimmed();
    if (h.isEmpty())
        return r;
    if (h.startsWith(QLatin1String("//")))
        h = book.scheme() + QLatin1Char(':') + h;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString path;
    if (scheme.match(h).hasMatch()) {
        const QUrl url = QUrl::fromEncoded(h.toUtf8(), QUrl::TolerantMode);
        const qsizetype authority = h.indexOf(QLatin1String("//"));
        if (!url.isValid() || authority < 0 || !sameOrigin(url, book))
            return r;
        const qsizetype slash = h.indexOf(QLatin1Char('/'), authority + 2);
        path = slash < 0 ? QStringLiteral("/") : h.mid(slash);
    } else if (h.startsWith(QLatin1Char('/'))) {
        path = h;
    } else {
        // A relative href is joined under the book's path.
        path = bookPath(book) + h;
    }
    // A query or a fragment does not name a card.
    if (path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#')))
        return r;
    r.path = removeDots(path);
    const QString inBook = canonical(bookPath(book));
    QString here = canonical(r.path);
    if (!here.endsWith(QLatin1Char('/')))
        here += QLatin1Char('/');
    // The book itself matches with or without a trailing slash.
    r.isBook = here == inBook;
    // A card must lie strictly under the book and hide no dot segment behind an escaped slash.
    r.inside = !r.isBook && canonical(r.path).startsWith(inBook) && !hidesDots(r.path);
    return r;
}

} // namespace DavHref
