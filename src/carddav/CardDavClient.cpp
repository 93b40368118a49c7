#include "carddav/CardDavClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

namespace {

// Hrefs asked for in one addressbook-multiget.
constexpr qsizetype FetchBatch = 200;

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

QString networkReason(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("il server rifiuta la connessione");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("server non trovato");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("il server ha chiuso la connessione");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout; our own Annulla is told apart
        return QStringLiteral("il server non risponde");
    default: return QStringLiteral("connessione interrotta");
    }
}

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

CardDavClient::CardDavClient(const QUrl& server, const QString& user, const QString& password, QObject* parent)
    : QObject(parent)
    , m_net(new QNetworkAccessManager(this))
    , m_server(server)
{
    if (!user.isEmpty())
        m_authorization = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
    m_net->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CardDavClient::~CardDavClient() = default;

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

QUrl CardDavClient::resolved(const QUrl& base, const QString& href) const
{
    return base.resolved(QUrl(href));
}

void CardDavClient::cancel()
{
    m_cancelled = true;
    if (m_current)
        m_current->abort();
}

bool CardDavClient::fail(const QString& why)
{
    m_error = why;
    return false;
}

bool CardDavClient::sameOrigin(const QUrl& url) const
{
    return url.scheme() == m_server.scheme() && url.host().compare(m_server.host(), Qt::CaseInsensitive) == 0
           && url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
                  == m_server.port(m_server.scheme() == QLatin1String("https") ? 443 : 80);
}

CardDavClient::Reply CardDavClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                         const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    QUrl at = url;
    for (int hops = 0;; ++hops) {
        Reply r = sendOnce(verb, at, body, headers);
        // 301, 302, 307 and 308 send the same request elsewhere; a 303 is an answer of its own.
        const bool moved = r.status == 301 || r.status == 302 || r.status == 307 || r.status == 308;
        if (!moved || r.location.isEmpty() || !r.error.isEmpty())
            return r;
        const QUrl next = at.resolved(QUrl(QString::fromUtf8(r.location)));
        Reply refused;
        refused.status = r.status;
        refused.url = at;
        if (hops >= MaxRedirects) {
            refused.error = QStringLiteral(
                "Il server rimanda da un indirizzo all'altro senza arrivare a una risposta.");
            return refused;
        }
        if (!next.isValid() || (at.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))) {
            refused.error = QStringLiteral("Il server rimanda a un indirizzo senza HTTPS: la richiesta non è stata "
                                           "seguita.");
            return refused;
        }
        if (QString why; !isAllowed(next, &why)) {
            refused.error = QStringLiteral("Il server rimanda a un indirizzo non ammesso. ") + why;
            return refused;
        }
        at = next;
    }
}

CardDavClient::Reply CardDavClient::sendOnce(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                                             const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    Reply r;
    r.url = url;
    if (m_cancelled) {
        r.error = QStringLiteral("Annullato.");
        return r;
    }
    if (QString why; !isAllowed(url, &why)) {
        r.error = why;
        return r;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(m_limits.idleMs);
    // The password goes only to the server it was given for.
    if (!m_authorization.isEmpty() && sameOrigin(url))
        request.setRawHeader("Authorization", m_authorization);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          verb == "PUT" ? "text/vcard; charset=utf-8" : "application/xml; charset=utf-8");
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply* reply = m_net->sendCustomRequest(request, verb, body);
    m_current = reply;
    QList<QSslError> sslErrors;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer total;
    total.setSingleShot(true);
    bool timedOut = false;
    connect(&total, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) { sslErrors = errors; });
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (r.body.size() + reply->bytesAvailable() > m_limits.maxAnswer) {
            tooLarge = true;
            reply->abort();
            return;
        }
        r.body += reply->readAll();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    total.start(m_limits.totalMs);
    // User input goes on being delivered: the progress box's Annulla must be heard (the box is
    // window-modal, so the rest of the window stays out of reach meanwhile).
    if (!reply->isFinished())
        loop.exec();
    if (!tooLarge && reply->isOpen() && reply->bytesAvailable() + r.body.size() <= m_limits.maxAnswer)
        r.body += reply->readAll();
    m_current = nullptr;

    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.etag = reply->rawHeader("ETag");
    r.location = reply->rawHeader("Location");
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();

    if (m_cancelled)
        r.error = QStringLiteral("Annullato.");
    else if (tooLarge)
        r.error = QStringLiteral("La risposta del server è troppo grande.");
    else if (timedOut)
        r.error = QStringLiteral("Il server non ha finito di rispondere in tempo.");
    else if (!sslErrors.isEmpty()) {
        QStringList reasons;
        for (const QSslError& e : sslErrors) {
            const QString reason = sslReason(e);
            if (!reasons.contains(reason))
                reasons.append(reason);
        }
        r.error =
            QStringLiteral("Il certificato del server non è accettato: %1.").arg(reasons.join(QStringLiteral("; ")));
    } else if (r.status == 0 && error != QNetworkReply::NoError)
        r.error = QStringLiteral("Collegamento al server non riuscito: %1.").arg(networkReason(error));
    else if (r.status >= 400)
        r.error = statusReason(r.status);
    return r;
}

bool CardDavClient::multistatus(const Reply& r, DavXml::Answer& answer)
{
    if (!r.error.isEmpty())
        return fail(r.error);
    if (r.status != 207)
        return fail(QStringLiteral("Il server non ha risposto come un server CardDAV (%1).").arg(r.status));
    answer = DavXml::parseMultistatus(r.body, m_limits.xml);
    if (!answer.ok)
        return fail(QStringLiteral("Il server ha mandato una %1.").arg(answer.error));
    return true;
}

bool CardDavClient::discover(QList<AddressBook>& books)
{
    books.clear();
    const QList<std::pair<QByteArray, QByteArray>> depth0 = {{"Depth", "0"}};
    const QByteArray principalQuery = DavXml::propfind({"current-user-principal", "resourcetype"});
    // RFC 6764: the well-known address leads to the service; a server without it is asked
    // at the address given.
    QUrl context = m_server;
    if (m_server.path().isEmpty() || m_server.path() == QLatin1String("/")) {
        const Reply r = send("PROPFIND", m_server.resolved(QUrl(QStringLiteral("/.well-known/carddav"))),
                             principalQuery, depth0);
        if (r.status == 207)
            context = r.url; // where the redirections led
        else if (r.status == 401)
            return fail(r.error);
    }
    if (m_cancelled)
        return fail(QStringLiteral("Annullato."));
    DavXml::Answer answer;
    if (!multistatus(send("PROPFIND", context, principalQuery, depth0), answer))
        return false;
    QUrl principal = context;
    for (const DavXml::Response& resp : answer.responses) {
        if (!resp.principal.isEmpty())
            principal = resolved(context, resp.principal);
    }
    // The address book home; a server that gives none is taken to keep the books at the principal.
    QUrl home = principal;
    if (!multistatus(send("PROPFIND", principal, DavXml::propfind({}, {"addressbook-home-set"}), depth0), answer))
        return false;
    for (const DavXml::Response& resp : answer.responses) {
        if (!resp.addressBookHome.isEmpty())
            home = resolved(principal, resp.addressBookHome);
    }
    if (!multistatus(send("PROPFIND", home, DavXml::propfind({"resourcetype", "displayname"}), {{"Depth", "1"}}),
                     answer))
        return false;
    for (const DavXml::Response& resp : answer.responses) {
        if (resp.isAddressBook) {
            const QUrl url = resolved(home, resp.href);
            books.append(
                {url, resp.displayName.isEmpty() ? url.path().section(QLatin1Char('/'), -2, -2) : resp.displayName});
        }
    }
    if (books.isEmpty())
        return fail(QStringLiteral("Sul server non c'è nessuna rubrica per questo utente."));
    return true;
}

bool CardDavClient::listCards(const QUrl& book, QHash<QString, QByteArray>& etags)
{
    etags.clear();
    DavXml::Answer answer;
    if (!multistatus(send("PROPFIND", book, DavXml::propfind({"getetag", "resourcetype"}), {{"Depth", "1"}}), answer))
        return false;
    for (const DavXml::Response& resp : answer.responses) {
        if (!resp.isCollection && !resp.etag.isEmpty() && resp.status < 300)
            etags.insert(resolved(book, resp.href).path(), resp.etag);
    }
    return true;
}

QByteArray CardDavClient::syncToken(const QUrl& book)
{
    DavXml::Answer answer;
    if (!multistatus(send("PROPFIND", book, DavXml::propfind({"sync-token"}), {{"Depth", "0"}}), answer))
        return {};
    return answer.syncToken;
}

bool CardDavClient::changesSince(const QUrl& book, const QByteArray& token, QHash<QString, QByteArray>& changed,
                                 QStringList& deleted, QByteArray& newToken)
{
    changed.clear();
    deleted.clear();
    m_syncUnsupported = false;
    const Reply r = send("REPORT", book, DavXml::syncCollection(token), {{"Depth", "1"}});
    if (r.status == 403 || r.status == 400 || r.status == 409 || r.status == 501 || r.status == 404) {
        // valid-sync-token failed, or no sync-collection at all: the caller lists every ETag
        m_syncUnsupported = true;
        return fail(r.error);
    }
    DavXml::Answer answer;
    if (!multistatus(r, answer))
        return false;
    for (const DavXml::Response& resp : answer.responses) {
        const QString path = resolved(book, resp.href).path();
        if (path == book.path())
            continue;
        if (resp.status == 404)
            deleted.append(path);
        else if (!resp.etag.isEmpty())
            changed.insert(path, resp.etag);
    }
    newToken = answer.syncToken;
    return true;
}

bool CardDavClient::fetch(const QUrl& book, const QStringList& hrefs, QList<Card>& cards)
{
    for (qsizetype i = 0; i < hrefs.size(); i += FetchBatch) {
        DavXml::Answer answer;
        if (!multistatus(send("REPORT", book, DavXml::multiget(hrefs.mid(i, FetchBatch)), {{"Depth", "1"}}), answer))
            return false;
        for (const DavXml::Response& resp : answer.responses) {
            if (resp.status < 300 && !resp.addressData.isEmpty())
                cards.append({resolved(book, resp.href).path(), resp.etag, resp.addressData});
        }
    }
    return true;
}

CardDavClient::Reply CardDavClient::put(const QUrl& url, const QByteArray& vcard, const QByteArray& ifMatch)
{
    if (ifMatch.isEmpty())
        return send("PUT", url, vcard, {{"If-None-Match", "*"}});
    return send("PUT", url, vcard, {{"If-Match", ifMatch}});
}

CardDavClient::Reply CardDavClient::remove(const QUrl& url, const QByteArray& ifMatch)
{
    return send("DELETE", url, {}, {{"If-Match", ifMatch}});
}
