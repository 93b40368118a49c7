#pragma once

#include <QHostAddress>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>

// A small HTTP server on 127.0.0.1 that answers as a test tells it: hostile answers (without
// end, never, malformed), slow ones, and odd but lawful ones a real server would not give on
// demand. Every request is kept as it came, byte for byte.
class FakeDavServer : public QObject
{
public:
    struct Request
    {
        QByteArray head; // request line and headers, as sent
        QByteArray body;
        QByteArray method() const { return head.left(head.indexOf(' ')); }
        // The request target exactly as it went on the wire.
        QByteArray path() const { return head.left(head.indexOf('\r')).split(' ').value(1); }
        QByteArray header(const QByteArray& name) const
        {
            for (const QByteArray& line : head.split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                    return line.mid(colon + 1).trimmed();
            }
            return {};
        }
    };

    // The whole answer to a request; empty: no answer at all (the connection stays silent).
    std::function<QByteArray(const Request&)> answer;
    bool endless = false; // after the answer, its body again and again, without end
    int trickleMs = 0;    // when set, the answer goes out one piece of `trickleBytes` each `trickleMs`
    int trickleBytes = 16;
    QList<Request> requests;

    explicit FakeDavServer(QTcpServer* server = nullptr)
        : m_server(server ? server : new QTcpServer(this))
    {
        m_server->setParent(this);
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeDavServer::take);
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const QString& path = QStringLiteral("/book/"), const char* scheme = "http") const
    {
        return QUrl(
            QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme)).arg(m_server->serverPort()).arg(path));
    }

    QList<Request> requestsTo(const QByteArray& method) const
    {
        QList<Request> out;
        for (const Request& r : requests) {
            if (r.method() == method)
                out.append(r);
        }
        return out;
    }

    static QByteArray reply(int status, const QByteArray& body = {}, const QByteArray& headers = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + headers
               + (body.isEmpty() ? QByteArray() : QByteArray("Content-Type: application/xml; charset=utf-8\r\n"))
               + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    static QByteArray multistatus(const QByteArray& responses, const QByteArray& extra = {})
    {
        return reply(207, "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
                          "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                              + responses + extra + "</d:multistatus>");
    }

    // One <response> for a card: its href as given, its ETag, and its vCard when there is one.
    static QByteArray card(const QByteArray& href, const QByteArray& etag, const QByteArray& vcard = {})
    {
        QByteArray data;
        if (!vcard.isEmpty()) // its line ends escaped, as XML would read a bare CR as a LF
            data = "<c:address-data>" + QByteArray(vcard).replace("\r", "&#13;") + "</c:address-data>";
        return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>" + etag + "</d:getetag>" + data
               + "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    }

private:
    void take()
    {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            auto* buffer = new QByteArray;
            connect(s, &QObject::destroyed, s, [buffer] { delete buffer; });
            connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                *buffer += s->readAll();
                for (;;) {
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    Request r;
                    r.head = buffer->left(end + 4);
                    const qsizetype length = r.header("Content-Length").toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return; // the request's body is still coming
                    r.body = buffer->mid(end + 4, length);
                    buffer->remove(0, end + 4 + length);
                    requests.append(r);
                    respond(s, answer ? answer(r) : QByteArray());
                }
            });
        }
    }

    void respond(QTcpSocket* s, const QByteArray& out)
    {
        if (out.isEmpty())
            return;
        if (trickleMs > 0) {
            auto* timer = new QTimer(s);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, s, [=, this] {
                s->write(out.mid(*sent, trickleBytes));
                *sent += trickleBytes;
                if (*sent >= out.size())
                    timer->deleteLater();
            });
            timer->start(trickleMs);
            return;
        }
        s->write(out);
        if (endless) {
            const QByteArray body = out.mid(out.indexOf("\r\n\r\n") + 4);
            connect(s, &QTcpSocket::bytesWritten, s, [s, body] {
                if (s->bytesToWrite() < (1 << 20))
                    s->write(body);
            });
        }
    }

    QTcpServer* m_server;
};
