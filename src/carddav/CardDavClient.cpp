/*
 * Runs CardDAV calls strictly one after another. enqueue() queues a start function, startNext()
 * runs it, and finish() posts the caller's answer through the event loop before starting the next
 * call. Each HTTP exchange flows through request(), which checks and follows redirections;
 * requestOnce(), which validates the URL, sends the request and wires the reply's signals; and
 * answered(), which builds a Reply and picks one Italian error. m_current, m_body and the
 * per-request flags belong to the reply named by m_current: requestOnce() resets them and
 * answered() and authenticate() read them. The multistatus helpers turn a 207 Reply into a parsed
 * DavXml answer, in slices when it may be long.
 */
#include "carddav/CardDavClient.h"

#include "carddav/DavHref.h"
#include "carddav/Slices.h"

#include <QAuthenticator>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

// Shared by requestOnce(), answered() and readMultistatus(), so every cancelled call reports the
// same text.
const QString Cancelled = QStringLiteral("Annullato.");

// Several Qt errors collapse into one phrase, such as both self-signed cases, so answered() drops
// duplicates before joining the reasons with "; ".
QString sslReason(const QSslError& e)
{
    switch (e.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("il certificato è firmato da sé stesso e il sistema non lo riconosce");
    case QSslError::CertificateExpired: return QStringLiteral("il certificato è scaduto");
    case QSslError::CertificateNotYetValid: return QStringLiteral("il certificato non è ancora valido");
    case QSslError::HostNameMismatch: return QStringLiteral("il certificato è di un altro server");
    case QSslError::CertificateRevoked: return QStringLiteral("il certificato è stato revocato");
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::UnableToVerifyFirstCertificate:
        return QStringLiteral("il certificato non è rilasciato da un'autorità riconosciuta dal sistema");
    default: return QStringLiteral("il certificato non è valido");
    }
}

// Used only when no HTTP status came back (status 0), so these are transport failures.
QString networkReason(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("il server rifiuta la connessione");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("server non trovato");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("il server ha chiuso la connessione");
    default: return QStringLiteral("connessione interrotta");
    }
}

// 412 is the reply to a failed If-Match or If-None-Match precondition sent by put() and remove();
// any unlisted code is shown by number.
QString statusReason(int status)
{
    switch (status) {
    case 401: return QStringLiteral("Il server non ha accettato il nome utente o la password.");
    case 403: return QStringLiteral("Il server non concede l'accesso a questa rubrica.");
    case 404: return QStringLiteral("Indirizzo non trovato sul server.");
    case 412: return QStringLiteral("La scheda è stata cambiata sul server nel frattempo.");
    default: return QStringLiteral("Il server ha risposto con l'errore %1.").arg(status);
    }
}

} // namespace

// Redirects are manual so that request() can check each hop against isAllowed() and refuse an
// HTTPS-to-HTTP downgrade. The single-shot idle timer is restarted on every sign of progress; when
// it fires, it marks a timeout and aborts, and answered() then reports the silence.
CardDavClient::CardDavClient(const QUrl& server, const QString& user, const QString& password, QObject* parent)
    : QObject(parent)
    , m_net(new QNetworkAccessManager(this))
    , m_idle(new QTimer(this))
    , m_server(server)
    , m_user(user)
    , m_password(password)
{
    m_net->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_net, &QNetworkAccessManager::authenticationRequired, this, &CardDavClient::authenticate);
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, [this] {
        // The timer can fire after the reply has finished; with no current reply there is nothing
        // to abort.
        if (!m_current)
            return;
        m_timedOut = true;
        m_current->abort();
    });
}

// Disconnecting first keeps the finished signal that abort() emits from reaching answered() on an
// object being destroyed.
CardDavClient::~CardDavClient()
{
    if (m_current) {
        m_current->disconnect(this);
        m_current->abort();
        m_current->deleteLater();
    }
}

// An http host passes only if it is the name "localhost" or a literal loopback IP. Any other name
// gives a null QHostAddress, so a name that merely resolves to loopback is refused. An https URL
// with an empty host falls through to the last message.
bool CardDavClient::isAllowed(const QUrl& url, QString* why)
{
    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        return true;
    if (url.scheme() == QLatin1String("http")) {
        const QString host = url.host();
        const QHostAddress address(host);
        if (host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback()))
            return true;
        if (why)
            *why = QStringLiteral("Senza HTTPS ci si collega solo a questo computer: usare un indirizzo https://.");
        return false;
    }
    if (why)
        *why = QStringLiteral("L'indirizzo del server deve cominciare con https://.");
    return false;
}

QUrl CardDavClient::urlOf(const QUrl& book, const QString& href)
{
    return DavHref::urlOf(book, href);
}

QString CardDavClient::loginRefusedReason()
{
    return statusReason(401);
}

// The whole name is percent-encoded, slash included, so it stays one path segment. For example, "a
// b.vcf" becomes "a%20b.vcf" appended to the book's path.
QString CardDavClient::hrefFor(const QUrl& book, const QString& name)
{
    return DavHref::bookPath(book) + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// The flag also makes every later requestOnce() refuse at once and every later answered() report
// Cancelled.
void CardDavClient::cancel()
{
    m_cancelled = true;
    if (m_current)
        m_current->abort(); // its callback still waits for the event loop
}

// Stores the reason for errorString() and returns false, so callers can write return fail(...).
bool CardDavClient::fail(const QString& why)
{
    m_error = why;
    return false;
}

// ---- the calls, one after the other

void CardDavClient::enqueue(std::function<void()> start)
{
    m_queue.append(std::move(start));
    // m_nextPosted prevents a second post when several calls are enqueued in one turn. The calls
    // beyond the first are started by the startNext() at the end of finish().
    if (!m_running && !m_nextPosted) {
        m_nextPosted = true;
        QMetaObject::invokeMethod(this, &CardDavClient::startNext, Qt::QueuedConnection);
    }
}

void CardDavClient::startNext()
{
    m_nextPosted = false;
    // A posted startNext() may find a call already running, started by finish(); it then does
    // nothing.
    if (m_running || m_queue.isEmpty())
        return;
    m_running = true;
    const std::function<void()> start = m_queue.takeFirst();
    start();
}

void CardDavClient::finish(std::function<void()> answer)
{
    // Always through the event loop: a callback is never run inside a call of ours (cancel()
    // included), and the next call starts only once it has run.
    QMetaObject::invokeMethod(
        this,
        [this, answer = std::move(answer)] {
            // Clearing m_running before answer() lets the answer enqueue a follow-up call. The
            // startNext() right after it then starts the oldest queued call.
            m_running = false;
            answer();
            startNext();
        },
        Qt::QueuedConnection);
}

// ---- one request

void CardDavClient::request(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
                            Then then, int hops)
{
    requestOnce(verb, url, body, headers, [=, this](const Reply& r) {
        // 301, 302, 307 and 308 send the same request elsewhere; a 303 is an answer of its own.
        const bool moved = r.status == 301 || r.status == 302 || r.status == 307 || r.status == 308;
        // A cancelled client does not chase the redirection; the redirect reply reaches `then`,
        // and the caller sees it as it is.
        if (!moved || r.location.isEmpty() || m_cancelled) {
            then(r);
            return;
        }
        // A relative Location is resolved against the URL that sent it.
        const QUrl next = url.resolved(QUrl::fromEncoded(r.location, QUrl::TolerantMode));
        Reply refused;
        refused.status = r.status;
        refused.url = url;
        // hops starts at 0, so with MaxRedirects 5 the client follows five redirections (hops 0 to
        // 4) and refuses a sixth. The refused Reply keeps the redirect status and the URL that
        // sent it.
        if (hops >= MaxRedirects) {
            refused.error = QStringLiteral(
                "Il server rimanda da un indirizzo all'altro senza arrivare a una risposta.");
        } else if (!next.isValid()
                   || (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))) {
            refused.error = QStringLiteral("Il server rimanda a un indirizzo senza HTTPS: la richiesta non è stata "
                                           "seguita.");
        } else if (QString why; !isAllowed(next, &why)) {
            refused.error = QStringLiteral("Il server rimanda a un indirizzo non ammesso. ") + why;
        }
        if (!refused.error.isEmpty()) {
            then(refused);
            return;
        }
        // Verb, body and headers are sent unchanged to the new address.
        request(verb, next, body, headers, then, hops + 1);
    });
}

void CardDavClient::requestOnce(const QByteArray& verb, const QUrl& address, const QByteArray& body,
                                const Headers& headers, Then then)
{
    Reply r;
    r.url = address;
    // Refusals are reported through `then` without touching the network or the per-request state.
    if (m_cancelled)
        r.error = Cancelled;
    else if (QString why; !isAllowed(address, &why))
        r.error = why;
    if (!r.error.isEmpty()) {
        then(r);
        return;
    }
    QUrl url = address;
    url.setUserInfo(QString()); // a login goes only through authenticate()
    QNetworkRequest request(url);
    // A body sent with PUT is a vCard; a body sent with any other verb is treated as XML (PROPFIND
    // or REPORT).
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          verb == "PUT" ? "text/vcard; charset=utf-8" : "application/xml; charset=utf-8");
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    // These fields describe one reply only, so they are reset before it starts.
    m_body.clear();
    m_tooLarge = m_timedOut = m_loginTried = m_loginMissing = false;
    m_loginRefused.clear();
    m_sslErrors.clear();
    QNetworkReply* reply = m_net->sendCustomRequest(request, verb, body);
    m_current = reply;
    m_idle->start(m_limits.idleMs);

    // Restarts the idle timer only while this reply is still the current one and has not already
    // timed out.
    const auto alive = [this, reply] {
        if (reply == m_current && !m_timedOut)
            m_idle->start(m_limits.idleMs);
    };
    // Aborting makes the reply finish; answered() sees m_tooLarge and discards the partial body.
    const auto tooLarge = [this, reply] {
        m_tooLarge = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::uploadProgress, this, alive);
    connect(reply, &QNetworkReply::downloadProgress, this, alive);
    // A declared Content-Length over the limit aborts before any body is downloaded.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge, this] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limits.maxAnswer)
            tooLarge();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, alive, tooLarge] {
        alive();
        // Checked before reading. For example, with maxAnswer at 64 MiB, 60 MiB kept and 5 MiB
        // waiting, the reply is aborted and nothing more is read.
        if (m_body.size() + reply->bytesAvailable() > m_limits.maxAnswer) {
            tooLarge();
            return;
        }
        m_body += reply->readAll();
    });
    // The errors are only recorded, not ignored, so Qt fails the reply and answered() reports
    // them.
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
    connect(reply, &QNetworkReply::finished, this, [this, reply, then] { answered(reply, then); });
}

// The checks run in a fixed priority: cancel, size, silence, certificate, cross-origin login,
// missing login, transport error, then HTTP status. A status below 400 with none of these leaves
// the error empty; 3xx is left for request().
void CardDavClient::answered(QNetworkReply* reply, const Then& then)
{
    m_idle->stop();
    m_current = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    Reply r;
    r.url = reply->url();
    // Bytes still buffered at finish go through the same size check as readyRead().
    if (!m_tooLarge && reply->isOpen()) {
        if (m_body.size() + reply->bytesAvailable() > m_limits.maxAnswer)
            m_tooLarge = true;
        else
            m_body += reply->readAll();
    }
    r.body = std::exchange(m_body, {});
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.etag = reply->rawHeader("ETag");
    r.location = reply->rawHeader("Location");
    r.tooLarge = m_tooLarge;
    const QNetworkReply::NetworkError error = reply->error();

    if (m_cancelled) {
        r.error = Cancelled;
    } else if (m_tooLarge) {
        r.error = QStringLiteral("La risposta del server è troppo grande.");
    } else if (m_timedOut) {
        // Rounds up to whole seconds: an idleMs of 1500 gives (1500 + 999) / 1000 = 2.
        r.error =
            QStringLiteral("Il server non risponde: nessun dato da %1 secondi.").arg((m_limits.idleMs + 999) / 1000);
    } else if (!m_sslErrors.isEmpty()) {
        QStringList reasons;
        for (const QSslError& e : std::as_const(m_sslErrors)) {
            const QString reason = sslReason(e);
            if (!reasons.contains(reason))
                reasons.append(reason);
        }
        r.error =
            QStringLiteral("Il certificato del server non è accettato: %1.").arg(reasons.join(QStringLiteral("; ")));
    } else if (r.status == 401 && !m_loginRefused.isEmpty()) {
        r.error = QStringLiteral("Il server rimanda a un altro server (%1), che chiede nome utente e password: "
                                 "quelli dati valgono solo per %2 e non sono stati mandati.")
                      .arg(m_loginRefused.toString(), DavHref::originOf(m_server).toString());
    } else if (r.status == 401 && m_loginMissing) {
        r.error = QStringLiteral("Il server chiede un nome utente e una password.");
    } else if (r.status == 0 && error != QNetworkReply::NoError) {
        r.error = QStringLiteral("Collegamento al server non riuscito: %1.").arg(networkReason(error));
    } else if (r.status >= 400) {
        r.error = statusReason(r.status);
    }
    m_body.clear();
    then(r);
}

void CardDavClient::authenticate(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // A login refused once is not tried again: the request ends with its 401.
    if (reply != m_current || m_loginTried)
        return;
    m_loginTried = true;
    const QUrl url = reply->url();
    // With no user name, the authenticator is left empty, so the request ends with 401. answered()
    // then says a login is required.
    if (DavHref::sameOrigin(url, m_server)) {
        m_loginMissing = m_user.isEmpty();
        if (m_loginMissing)
            return;
        authenticator->setUser(m_user);
        authenticator->setPassword(m_password);
        return;
    }
    // Another origin: never the user's login for this one; what it wants is asked for.
    const QUrl origin = DavHref::originOf(url);
    const QString key = origin.toString();
    if (!m_otherLogins.contains(key)) {
        QString user, password;
        // Unset or declined: the origin is recorded, and answered() turns the 401 into a message
        // naming both origins.
        if (!askCredentials || !askCredentials(origin, user, password)) {
            m_loginRefused = origin;
            return;
        }
        // Cached per origin for this client, so the user is asked only once for each origin.
        m_otherLogins.insert(key, {user, password});
    }
    const auto& [user, password] = m_otherLogins.value(key);
    authenticator->setUser(user);
    authenticator->setPassword(password);
}

void CardDavClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body, const Headers& headers,
                         std::function<void(const Reply&)> done)
{
    // Queued like every other call; an error is also kept in m_error for errorString().
    enqueue([=, this] {
        request(verb, url, body, headers, [this, done](const Reply& r) {
            if (!r.error.isEmpty())
                m_error = r.error;
            finish([done, r] { done(r); });
        });
    });
}

// CardDAV PROPFIND and REPORT answer with 207 Multi-Status; any other status means the URL is not
// a CardDAV collection.
bool CardDavClient::isMultistatus(const Reply& r)
{
    if (!r.error.isEmpty())
        return fail(r.error);
    if (r.status != 207)
        return fail(QStringLiteral("Il server non ha risposto come un server CardDAV (stato HTTP %1).").arg(r.status));
    return true;
}

bool CardDavClient::accepted(const DavXml::Answer& answer)
{
    if (!answer.ok)
        return fail(QStringLiteral("Il server ha mandato una %1.").arg(answer.error));
    return true;
}

bool CardDavClient::multistatus(const Reply& r, DavXml::Answer& answer)
{
    if (!isMultistatus(r))
        return false;
    // Parses the whole body at once, within m_limits.xml.
    answer = DavXml::parseMultistatus(r.body, m_limits.xml);
    return accepted(answer);
}

void CardDavClient::readMultistatus(const Reply& r, std::function<void(bool ok, AnswerPtr)> then)
{
    if (!isMultistatus(r))
        return then(false, std::make_shared<DavXml::Answer>());
    // The reader is shared by both lambdas and by the returned AnswerPtr, so parsing can continue
    // across event-loop turns.
    auto reader = std::make_shared<DavXml::MultistatusReader>(r.body, m_limits.xml);
    Slices::run(
        this, [this, reader] { return m_cancelled || reader->readSome(); },
        [this, reader, then] {
            // A cancel during reading yields an empty answer and the Cancelled reason.
            if (m_cancelled) {
                fail(Cancelled);
                return then(false, std::make_shared<DavXml::Answer>());
            }
            // The answer lives as long as its reader.
            const AnswerPtr answer(reader, &reader->answer());
            then(accepted(*answer), answer);
        });
}
