#pragma once

#include "carddav/DavXml.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Talks CardDAV (RFC 6352) to one server, one request at a time: each call returns when its
// answer is in, the event loop running meanwhile so that the window stays alive and Annulla
// is heard. HTTPS is checked against the system's certificates; plain HTTP is only for this
// machine. Every answer is bounded in size and time.
class CardDavClient : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qint64 maxAnswer = 64 << 20; // bytes of one answer
        int idleMs = 30000;          // no byte for this long: the server is given up
        int totalMs = 300000;        // one request at most this long
        DavXml::Limits xml;
    };

    struct Reply
    {
        int status = 0; // HTTP status; 0 when no answer came
        QByteArray body;
        QByteArray etag;
        QByteArray location;
        QUrl url;      // where the answer came from, after any redirection
        QString error; // Italian, for the user; empty when the request went through
        bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
    };

    struct AddressBook
    {
        QUrl url;
        QString name;
    };

    struct Card
    {
        QString href;
        QByteArray etag;
        QByteArray vcard;
    };

    CardDavClient(const QUrl& server, const QString& user, const QString& password, QObject* parent = nullptr);
    ~CardDavClient() override;

    void setLimits(const Limits& limits) { m_limits = limits; }

    // RFC 6764 and RFC 6352: the well-known address, the user's principal, the address book
    // home, and the address books in it.
    bool discover(QList<AddressBook>& books);
    // Every card's href and ETag.
    bool listCards(const QUrl& book, QHash<QString, QByteArray>& etags);
    // RFC 6578: what changed since `token` (hrefs with their new ETag; deleted hrefs). False with
    // syncUnsupported() when the server does not offer it or no longer knows the token.
    bool changesSince(const QUrl& book, const QByteArray& token, QHash<QString, QByteArray>& changed,
                      QStringList& deleted, QByteArray& newToken);
    // The current sync token (empty when the server has none).
    QByteArray syncToken(const QUrl& book);
    // The cards of the given hrefs, in batches.
    bool fetch(const QUrl& book, const QStringList& hrefs, QList<Card>& cards);
    // PUT with If-None-Match: * (a new card) or If-Match (an existing one).
    Reply put(const QUrl& url, const QByteArray& vcard, const QByteArray& ifMatch);
    Reply remove(const QUrl& url, const QByteArray& ifMatch);

    // Stops the request under way; every later one fails at once.
    void cancel();
    bool cancelled() const { return m_cancelled; }
    bool syncUnsupported() const { return m_syncUnsupported; }
    // Why the last call failed (Italian).
    QString errorString() const { return m_error; }

    // HTTPS, or HTTP to this machine only.
    static bool isAllowed(const QUrl& url, QString* why = nullptr);
    QUrl resolved(const QUrl& base, const QString& href) const;

    // Follows the server's redirections, a few at most: never from HTTPS to HTTP, plain HTTP only
    // to this machine, the password only to the server it was given for.
    Reply send(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
               const QList<std::pair<QByteArray, QByteArray>>& headers = {});

    static constexpr int MaxRedirects = 5;

private:
    Reply sendOnce(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                   const QList<std::pair<QByteArray, QByteArray>>& headers);
    bool sameOrigin(const QUrl& url) const;

    bool multistatus(const Reply& r, DavXml::Answer& answer);
    bool fail(const QString& why);

    QNetworkAccessManager* m_net;
    QUrl m_server;
    QByteArray m_authorization;
    Limits m_limits;
    QNetworkReply* m_current = nullptr;
    bool m_cancelled = false;
    bool m_syncUnsupported = false;
    QString m_error;
};
