#include "carddav/DavXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

namespace DavXml {

namespace {

const QString Dav = QStringLiteral("DAV:");
const QString CardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
const QString NotDav = QStringLiteral("risposta che non è quella di un server CardDAV");

int statusOf(const QString& line)
{
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

class Reader
{
public:
    Reader(const QByteArray& xml, const Limits& limits)
        : m_xml(xml)
        , m_limits(limits)
    {
    }

    Answer read()
    {
        Answer a;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                if (++m_depth > m_limits.maxDepth)
                    return refused(QStringLiteral("risposta annidata troppo in profondità"));
                if (is(Dav, "response")) {
                    if (a.responses.size() >= m_limits.maxResponses)
                        return refused(QStringLiteral("risposta con più di %1 voci").arg(m_limits.maxResponses));
                    a.responses.append(Response());
                    m_current = &a.responses.last();
                } else if (is(Dav, "propstat")) {
                    m_prop = Response();
                    m_inPropstat = true;
                } else if (is(Dav, "href") && m_current) {
                    const QString text = m_xml.readElementText();
                    --m_depth;
                    if (m_parent == "current-user-principal")
                        target().principal = text.trimmed();
                    else if (m_parent == "addressbook-home-set")
                        target().addressBookHome = text.trimmed();
                    else if (m_current->href.isEmpty() && !m_inPropstat)
                        m_current->href = text.trimmed();
                } else if (is(Dav, "status") && m_current) {
                    const int status = statusOf(m_xml.readElementText());
                    --m_depth;
                    if (m_inPropstat)
                        m_propStatus = status;
                    else
                        m_current->status = status;
                } else if (is(Dav, "getetag") && m_current) {
                    target().etag = m_xml.readElementText().trimmed().toUtf8();
                    --m_depth;
                } else if (is(CardDav, "address-data") && m_current) {
                    target().addressData = m_xml.readElementText().toUtf8();
                    --m_depth;
                } else if (is(Dav, "displayname") && m_current) {
                    target().displayName = m_xml.readElementText().trimmed();
                    --m_depth;
                } else if (is(Dav, "responsedescription") && m_current) {
                    m_current->description = m_xml.readElementText().trimmed();
                    --m_depth;
                } else if (is(Dav, "collection") && m_current) {
                    target().isCollection = true;
                } else if (is(CardDav, "addressbook") && m_current) {
                    target().isAddressBook = true;
                } else if (is(Dav, "sync-token")) { // in a sync-collection answer, or a property
                    const QByteArray token = m_xml.readElementText().trimmed().toUtf8();
                    --m_depth;
                    if (!m_current)
                        a.syncToken = token;
                    else
                        target().syncToken = token;
                } else if (is(Dav, "current-user-principal") || is(CardDav, "addressbook-home-set")) {
                    m_parent = m_xml.name().toString();
                }
            } else if (m_xml.isEndElement()) {
                --m_depth;
                if (is(Dav, "propstat") && m_current) {
                    if (m_propStatus == 0 || (m_propStatus >= 200 && m_propStatus < 300))
                        apply(*m_current);
                    m_inPropstat = false;
                    m_propStatus = 0;
                } else if (is(Dav, "response")) {
                    if (m_current && m_current->status == 0)
                        m_current->status = 200;
                    m_current = nullptr;
                } else if (is(Dav, "current-user-principal") || is(CardDav, "addressbook-home-set")) {
                    m_parent.clear();
                }
            }
        }
        if (m_xml.hasError())
            return refused(QStringLiteral("risposta illeggibile: il suo XML è interrotto o malformato alla riga %1")
                               .arg(m_xml.lineNumber()));
        a.ok = true;
        return a;
    }

private:
    bool is(const QString& ns, const char* name)
    {
        return m_xml.namespaceUri() == ns && m_xml.name() == QLatin1String(name);
    }

    Response& target() { return m_inPropstat ? m_prop : *m_current; }

    void apply(Response& r)
    {
        if (!m_prop.etag.isEmpty())
            r.etag = m_prop.etag;
        if (!m_prop.addressData.isEmpty())
            r.addressData = m_prop.addressData;
        r.isAddressBook = r.isAddressBook || m_prop.isAddressBook;
        r.isCollection = r.isCollection || m_prop.isCollection;
        if (!m_prop.displayName.isEmpty())
            r.displayName = m_prop.displayName;
        if (!m_prop.principal.isEmpty())
            r.principal = m_prop.principal;
        if (!m_prop.addressBookHome.isEmpty())
            r.addressBookHome = m_prop.addressBookHome;
        if (!m_prop.syncToken.isEmpty())
            r.syncToken = m_prop.syncToken;
    }

    Answer refused(const QString& why)
    {
        Answer a;
        a.error = why;
        return a;
    }

public:
    QXmlStreamReader m_xml;
    Limits m_limits;
    int m_depth = 0;
    Response* m_current = nullptr;
    Response m_prop;
    bool m_inPropstat = false;
    int m_propStatus = 0;
    QString m_parent;
    bool m_sawMultistatus = false;
};

void writeProps(QXmlStreamWriter& w, const QList<QByteArray>& davProps, const QList<QByteArray>& cardDavProps)
{
    w.writeStartElement(Dav, QStringLiteral("prop"));
    for (const QByteArray& p : davProps)
        w.writeEmptyElement(Dav, QString::fromLatin1(p));
    for (const QByteArray& p : cardDavProps)
        w.writeEmptyElement(CardDav, QString::fromLatin1(p));
    w.writeEndElement();
}

// A request body: the XML declaration, the two namespaces and the root element around what
// `body` writes.
QByteArray document(const QString& ns, const QString& root, const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(Dav, QStringLiteral("d"));
    w.writeNamespace(CardDav, QStringLiteral("card"));
    w.writeStartElement(ns, root);
    body(w);
    w.writeEndDocument();
    return out;
}

} // namespace

Answer parseMultistatus(const QByteArray& xml, const Limits& limits)
{
    Reader r(xml, limits);
    // The root must be DAV:multistatus.
    QXmlStreamReader probe(xml);
    while (!probe.atEnd() && !probe.isStartElement())
        probe.readNext();
    r.m_sawMultistatus = probe.isStartElement() && probe.namespaceUri() == Dav
                         && probe.name() == QLatin1String("multistatus");
    if (!r.m_sawMultistatus) {
        Answer a;
        a.error = NotDav;
        return a;
    }
    return r.read();
}

QByteArray propfind(const QList<QByteArray>& davProps, const QList<QByteArray>& cardDavProps)
{
    return document(Dav, QStringLiteral("propfind"),
                    [&](QXmlStreamWriter& w) { writeProps(w, davProps, cardDavProps); });
}

QByteArray multiget(const QStringList& hrefs)
{
    return document(CardDav, QStringLiteral("addressbook-multiget"), [&](QXmlStreamWriter& w) {
        writeProps(w, {"getetag"}, {"address-data"});
        for (const QString& h : hrefs)
            w.writeTextElement(Dav, QStringLiteral("href"), h);
    });
}

QByteArray syncCollection(const QByteArray& token)
{
    return document(Dav, QStringLiteral("sync-collection"), [&](QXmlStreamWriter& w) {
        w.writeTextElement(Dav, QStringLiteral("sync-token"), QString::fromUtf8(token));
        w.writeTextElement(Dav, QStringLiteral("sync-level"), QStringLiteral("1"));
        writeProps(w, {"getetag"}, {});
    });
}

} // namespace DavXml
