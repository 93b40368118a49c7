#pragma once

#include "carddav/DavXml.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Talks CardDAV (RFC 6352) to one server. Every call returns at once and answers through its
// callback later, from the event loop: never from inside the call, exactly once, also when
// cancelled. One request is on the wire at a time; calls made meanwhile wait their turn in
// the order they were made. HTTPS is checked against the system's certificates; plain HTTP is
// only for this machine. Answers are bounded in size, and a server silent for too long is
// given up (a slow one that keeps sending is waited for, however long it takes).
class CardDavClient : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qint64 maxAnswer = 64 << 20; // bytes of one answer
        // No byte either way for this long: the server is given up. A server may think long before
        // its first byte: Radicale lists 10,000 cards in 25-38 s, and on a busy 2-core machine
        // was seen silent 76 s, and 401 s when it had to rebuild its cache first. Only a dead
        // server waits this out; Annulla is there at any time.
        int idleMs = 600000;
        DavXml::Limits xml;
    };

    struct Reply
    {
        int status = 0; // HTTP status; 0 when no answer came
        QByteArray body;
        QByteArray etag;
        QByteArray location;
        QUrl url;              // where the answer came from, after any redirection
        QString error;         // Italian, for the user; empty when the request went through
        bool tooLarge = false; // the answer passed Limits::maxAnswer
        bool gone = false;     // a DELETE's 404 confirmed: the card is not there
        bool ok() const { return error.isEmpty() && ((status >= 200 && status < 300) || gone); }
    };

    struct AddressBook
    {
        QUrl url;
        QString name;
    };

    struct Card
    {
        QString href; // as the server wrote it (see DavHref)
        QByteArray etag;
        QByteArray vcard;
    };

    // Hrefs that lead out of the book are never acted on: they are named in `outside`, as the
    // server wrote them.
    struct Listing
    {
        QHash<QString, QByteArray> etags;
        QStringList outside;
        QByteArray token;
    };

    struct Changes
    {
        QHash<QString, QByteArray> changed;
        QStringList deleted;
        QStringList outside;
        QByteArray token;
    };

    struct Fetched
    {
        QList<Card> cards;
        QStringList tooLarge; // single cards whose answer alone passes Limits::maxAnswer, or that the server fails on
        QStringList outside;
    };

    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    CardDavClient(const QUrl& server, const QString& user, const QString& password, QObject* parent = nullptr);
    ~CardDavClient() override;

    void setLimits(const Limits& limits) { m_limits = limits; }

    // RFC 6764 and RFC 6352: the well-known address, the user's principal, the address book
    // home, and the address books in it.
    void discover(std::function<void(bool ok, const QList<AddressBook>& books)> done);
    // Every card's href and ETag, and the collection's sync-token (one PROPFIND Depth 1 asking both).
    void listCards(const QUrl& book, std::function<void(bool ok, const Listing&)> done);
    // RFC 6578: what changed since `token`. Not ok, with syncUnsupported(), when the server
    // offers no sync-collection or no longer knows the token: the caller then lists.
    void changesSince(const QUrl& book, const QByteArray& token, std::function<void(bool ok, const Changes&)> done);
    // The cards of the given hrefs, by addressbook-multiget in batches. A batch whose answer
    // passes the size limit is asked again in halves, down to one card; a single card still
    // over the limit is named in `tooLarge`. A card the multiget leaves out is asked for alone
    // with GET; one gone meanwhile (404) is simply not in `cards`.
    void fetch(const QUrl& book, const QStringList& hrefs, std::function<void(bool ok, const Fetched&)> done);
    // PUT with If-None-Match: * (ifMatch empty: a new card) or If-Match.
    void put(const QUrl& book, const QString& href, const QByteArray& vcard, const QByteArray& ifMatch,
             std::function<void(const Reply&)> done);
    // DELETE with If-Match. A 404 counts as done only when the card is confirmed gone (a
    // PROPFIND on the same href answers 404 too); otherwise it is an error.
    void remove(const QUrl& book, const QString& href, const QByteArray& ifMatch,
                std::function<void(const Reply&)> done);
    // Any request, with the same rules (redirections, credentials, limits), in turn with the rest.
    void send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
              std::function<void(const Reply&)> done);

    // Stops the request under way: its callback says "Annullato.", as does every later one's.
    void cancel();
    bool cancelled() const { return m_cancelled; }
    bool syncUnsupported() const { return m_syncUnsupported; }
    // Why the last call failed (Italian).
    QString errorString() const { return m_error; }
    // The reason given when the server refuses the user name or password.
    static QString loginRefusedReason();

    // HTTPS, or HTTP to this machine only.
    static bool isAllowed(const QUrl& url, QString* why = nullptr);
    // The address of an href: the book's origin with the href as its path, byte for byte.
    static QUrl urlOf(const QUrl& book, const QString& href);
    // The href of a new card named `name` in the book: the name escaped as a path segment.
    static QString hrefFor(const QUrl& book, const QString& name);

    // Asked when a redirection leads to another origin that wants a login: credentials for it
    // (false: stop, the request fails with an Italian reason). Unset: the request fails.
    // Asked once for each such origin.
    std::function<bool(const QUrl& origin, QString& user, QString& password)> askCredentials;

    static constexpr int MaxRedirects = 5;
    static constexpr qsizetype FetchBatch = 200; // hrefs asked for in one addressbook-multiget

private:
    using Then = std::function<void(const Reply&)>;

    // The calls, in turn: `start` begins one; it ends with finish().
    void enqueue(std::function<void()> start);
    void startNext();
    void finish(std::function<void()> answer);

    // One request, following redirections; `then` runs from the event loop.
    void request(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers, Then then,
                 int hops = 0);
    void requestOnce(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
                     Then then);
    void answered(QNetworkReply* reply, const Then& then);
    void authenticate(QNetworkReply* reply, QAuthenticator* authenticator);

    bool multistatus(const Reply& r, DavXml::Answer& answer);
    bool isMultistatus(const Reply& r);
    bool accepted(const DavXml::Answer& answer);
    // multistatus() for answers that may be long (listings, cards): read a part at a time from the
    // event loop; not ok when refused or cancelled meanwhile (the reason in errorString()).
    using AnswerPtr = std::shared_ptr<const DavXml::Answer>;
    void readMultistatus(const Reply& r, std::function<void(bool ok, AnswerPtr answer)> then);
    bool fail(const QString& why);

    void discoverFrom(const QUrl& context, std::function<void(bool, const QList<AddressBook>&)> done);
    void changesRound(const QUrl& book, const QByteArray& token, int round, std::shared_ptr<Changes> changes,
                      std::function<void(bool, const Changes&)> done);
    struct FetchRun;
    void fetchNext(std::shared_ptr<FetchRun> run);
    void fetchOne(std::shared_ptr<FetchRun> run);

    QNetworkAccessManager* m_net;
    QTimer* m_idle;
    QUrl m_server;
    QString m_user;
    QString m_password;
    QHash<QString, std::pair<QString, QString>> m_otherLogins; // origin -> user and password
    Limits m_limits;

    QList<std::function<void()>> m_queue;
    bool m_running = false;
    bool m_nextPosted = false;

    // The request on the wire.
    QNetworkReply* m_current = nullptr;
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_timedOut = false;
    bool m_loginTried = false;
    bool m_loginMissing = false; // this server asked for a login, and none was given
    QUrl m_loginRefused;         // another origin asked for a login that was not given
    QList<QSslError> m_sslErrors;

    bool m_cancelled = false;
    bool m_syncUnsupported = false;
    QString m_error;
};
