#pragma once

#include <QString>
#include <QUrl>

// The addresses a CardDAV server names its cards by. An href is kept as the server wrote it:
// every percent-escape byte for byte (`%23`, `%25`, `%2F`...), so that the card is asked for
// at the very address the server gave. Only two things are done to it: a relative reference is
// joined to the book's path, and "." and ".." segments are removed.
namespace DavHref {

struct Resolved
{
    QString path;        // the href's path, as written by the server, after the two steps above
    bool inside = false; // on the book's origin, within the book's collection
    bool isBook = false; // the collection itself
};

Resolved resolve(const QUrl& book, const QString& href);

// The form a path takes on the wire: escapes of letters, digits and "-._~" decoded, the other
// escapes in capitals, spaces and other characters escaped. Two hrefs that name one resource
// have one canonical form.
QString canonical(const QString& path);

// The book's collection path, escaped as in its address, with a final "/".
QString bookPath(const QUrl& book);

// The address of `path` on the book's origin, its escapes kept.
QUrl urlOf(const QUrl& book, const QString& path);

// Scheme, host and port alike (the port given or the scheme's own).
bool sameOrigin(const QUrl& a, const QUrl& b);

// "https://host:port" of an address.
QUrl originOf(const QUrl& url);

} // namespace DavHref
