/*
 * Sends each request synchronously through its own network manager, blocking in a local event loop
 * until the reply arrives or a minute passes. The origin (scheme, host, port) is fixed at
 * construction, and every href is appended to it as given, so hrefs must be encoded absolute
 * paths. A Basic Authorization header goes with every request whenever a user name was given.
 * list() reads hrefs and ETags from a Depth 1 PROPFIND, and cards() fetches each of them with GET.
 */
#pragma once

#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

// Another client of the same address book (a phone), with plain requests of its own, so that
// what the sync did is checked by something other than the sync's own client. Names and hrefs
// are used exactly as given (percent-encoded paths).
class Phone
{
public:
    struct Answer
    {
        // Stays 0 when no HTTP status arrived, for example after a connection error or the
        // timeout.
        int status = 0;
        QByteArray etag;
        QByteArray body;
        bool ok() const { return status >= 200 && status < 300; }
    };

    Phone(const QUrl& server, const QString& user, const QString& password)
        : m_origin(server.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toUtf8())
    {
        if (!user.isEmpty())
            m_authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    }

    // PUT of `vcard` at `href` (an encoded path), new (no etag) or over the given version.
    Answer put(const QByteArray& href, const QByteArray& vcard, const QByteArray& etag = {})
    {
        // "If-None-Match: *" makes the server refuse to overwrite an existing href. "If-Match"
        // makes it refuse when the card's ETag has changed since `etag`.
        return send("PUT", href, vcard,
                    {{"Content-Type", "text/vcard; charset=utf-8"},
                     etag.isEmpty() ? std::pair<QByteArray, QByteArray>{"If-None-Match", "*"}
                                    : std::pair<QByteArray, QByteArray>{"If-Match", etag}});
    }
    Answer get(const QByteArray& href) { return send("GET", href); }
    Answer remove(const QByteArray& href) { return send("DELETE", href); }

    // Every card of the book: encoded href -> ETag.
    QHash<QByteArray, QByteArray> list(const QByteArray& book)
    {
        const Answer a = send("PROPFIND", book,
                              "<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><prop><getetag/></prop></propfind>",
                              {{"Depth", "1"}, {"Content-Type", "application/xml"}});
        QHash<QByteArray, QByteArray> out;
        QXmlStreamReader xml(a.body);
        QByteArray href, etag;
        // Names are compared by local name only, whatever the namespace prefix. href and etag are
        // cleared at each response, so values never carry over from one response to the next. A
        // response is kept only if it has an ETag and is not the book itself. Absolute hrefs are
        // reduced to their encoded path, so the keys can be passed straight back to get() or
        // put().
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("response"))
                href.clear(), etag.clear();
            else if (xml.isStartElement() && xml.name() == QLatin1String("href"))
                href = xml.readElementText().trimmed().toUtf8();
            else if (xml.isStartElement() && xml.name() == QLatin1String("getetag"))
                etag = xml.readElementText().trimmed().toUtf8();
            else if (xml.isEndElement() && xml.name() == QLatin1String("response") && !etag.isEmpty() && href != book)
                out.insert(href.startsWith("http") ? QUrl::fromEncoded(href).path(QUrl::FullyEncoded).toUtf8() : href,
                           etag);
        }
        return out;
    }

    // Every card's text.
    QList<QByteArray> cards(const QByteArray& book)
    {
        QList<QByteArray> out;
        // One GET per listed card, in hash order. A failed GET still adds its body, which may be
        // empty.
        const QHash<QByteArray, QByteArray> all = list(book);
        for (auto it = all.constBegin(); it != all.constEnd(); ++it)
            out.append(get(it.key()).body);
        return out;
    }

    Answer send(const QByteArray& verb, const QByteArray& href, const QByteArray& body = {},
                const QList<std::pair<QByteArray, QByteArray>>& headers = {})
    {
        // In strict mode, malformed percent-encoding makes the URL invalid instead of being
        // repaired.
        QNetworkRequest request(QUrl::fromEncoded(m_origin + href, QUrl::StrictMode));
        if (!m_authorization.isEmpty())
            request.setRawHeader("Authorization", m_authorization);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = m_net.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Quits the loop after 60 s even if the reply is unfinished. The status is then read from
        // the unfinished reply.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a test never hangs
        // The reply may have finished before the connect; exec() would then wait for the timer.
        if (!reply->isFinished())
            loop.exec();
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.etag = reply->rawHeader("ETag");
        a.body = reply->readAll();
        // Freed once control is back in an event loop, after its data has been read.
        reply->deleteLater();
        return a;
    }

private:
    QByteArray m_origin;
    QByteArray m_authorization;
    QNetworkAccessManager m_net;
};
