/*
 * Parses WebDAV 207 Multi-Status answers a piece at a time and builds the XML bodies of the
 * PROPFIND, addressbook-multiget and sync-collection requests. MultistatusReader only forwards to
 * a private Reader, which feeds the answer to a QXmlStreamReader in 64 KiB pieces and walks its
 * tokens, keeping a pointer to the response being filled and a scratch Response for the propstat
 * being read. A propstat's properties reach their response only if its status is absent or 2xx. A
 * broken limit or malformed XML refuses the answer, leaving only the reason. The request bodies
 * share one helper that declares the "d" and "card" prefixes.
 */
#include "carddav/DavXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <utility>

namespace DavXml {

namespace {

const QString Dav = QStringLiteral("DAV:");
const QString CardDav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
const QString NotDav = QStringLiteral("risposta che non è quella di un server CardDAV");

// Takes the second word as the code; simplified() collapses runs of spaces, so "HTTP/1.1  207  OK"
// still gives 207. A one-word line, or a code that is not a number, gives 0, which the callers
// read as "no status".
int statusOf(const QString& line)
{
    // "HTTP/1.1 404 Not Found"
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

} // namespace

// The reading of one answer, resumed where it stopped. The answer is handed to the XML reader
// a piece at a time, so that no step of it (the text's decoding above all) works through the
// whole answer at once; an element's text is therefore gathered from its pieces as they come.
class MultistatusReader::Reader
{
public:
    Reader(const QByteArray& xml, const Limits& limits)
        : m_data(xml)
        , m_limits(limits)
    {
        // The first piece is handed over at once, so the first readSome() has something to read.
        feed();
    }

    // Reads on for about `tokens` XML tokens; true once the answer is whole, or refused.
    bool readSome(int tokens)
    {
        if (m_finished)
            return true;
        for (int read = 0;; ++read) {
            if (m_xml.atEnd()) {
                // A 150 KiB answer is fed as 64, 64 and 22 KiB. Each time the reader reaches the
                // end of what it holds, it reports a premature end, which here only means "feed
                // more" while bytes remain. Once everything is fed, a premature end is a real
                // truncation and falls to the error below.
                if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && m_fed < m_data.size()) {
                    feed();
                    continue;
                }
                break;
            }
            // The quota is checked before each token is read. A call can therefore stop mid-answer
            // and return false, and the next call resumes from the same reader state.
            if (read >= tokens)
                return false;
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                if (!m_sawRoot) {
                    // The root must be DAV:multistatus.
                    if (!is(Dav, "multistatus"))
                        return refuse(NotDav);
                    m_sawRoot = true;
                }
                // raising an error makes atEnd() true. The loop then leaves and the answer is
                // refused with the line number.
                if (m_text != Text::None) // an element inside one that holds text
                    m_xml.raiseError(QStringLiteral("Expected character data."));
                else if (!startElement())
                    return true;
            } else if (m_xml.isCharacters() || m_xml.isEntityReference()) {
                if (m_text != Text::None)
                    m_buffer += m_xml.text();
            } else if (m_xml.isEndElement()) {
                endElement();
            }
        }
        // An empty or non-XML body never shows a root, so it is refused as not being a CardDAV
        // answer before any XML error is looked at.
        if (!m_sawRoot)
            return refuse(NotDav);
        if (m_xml.hasError())
            return refuse(QStringLiteral("risposta illeggibile: il suo XML è interrotto o malformato alla riga %1")
                              .arg(m_xml.lineNumber()));
        m_answer.ok = true;
        m_finished = true;
        return true;
    }

    // The answer is reset, so responses read before the refusal are not returned. m_current is
    // cleared because it pointed into the discarded list. It returns true so that readSome() can
    // end with "return refuse(...)".
    bool refuse(const QString& why)
    {
        m_answer = Answer();
        m_answer.error = why;
        m_current = nullptr;
        m_finished = true;
        return true;
    }

    Answer m_answer;

private:
    // The elements whose text is kept.
    enum class Text { None, Href, Status, Etag, AddressData, DisplayName, Description, SyncToken };

    void feed()
    {
        // Large enough to cost little per piece, small enough to decode in a fraction of a millisecond.
        constexpr qsizetype Piece = 64 * 1024;
        // n is 0 only when everything has been fed, for instance for an empty answer in the
        // constructor.
        const qsizetype n = std::min(Piece, m_data.size() - m_fed);
        m_xml.addData(m_data.sliced(m_fed, n));
        m_fed += n;
    }

    // False when the answer was refused.
    bool startElement()
    {
        // Every start element counts, the root included. With the default of 32, the 33rd level of
        // nesting is refused; `!refuse` turns the refusal into false for readSome().
        if (++m_depth > m_limits.maxDepth)
            return !refuse(QStringLiteral("risposta annidata troppo in profondità"));
        if (is(Dav, "response")) {
            if (m_answer.responses.size() >= m_limits.maxResponses)
                return !refuse(QStringLiteral("risposta con più di %1 voci").arg(m_limits.maxResponses));
            m_answer.responses.append(Response());
            // m_current points at the response just appended and is cleared at that response's end
            // element.
            m_current = &m_answer.responses.last();
        } else if (is(Dav, "propstat")) {
            // Each propstat starts from an empty scratch Response, so properties from an earlier
            // propstat are not merged twice.
            m_prop = Response();
            m_inPropstat = true;
        } else if (is(Dav, "href") && m_current) {
            gather(Text::Href);
        } else if (is(Dav, "status") && m_current) {
            gather(Text::Status);
        } else if (is(Dav, "getetag") && m_current) {
            gather(Text::Etag);
        } else if (is(CardDav, "address-data") && m_current) {
            gather(Text::AddressData);
        } else if (is(Dav, "displayname") && m_current) {
            gather(Text::DisplayName);
        } else if (is(Dav, "responsedescription") && m_current) {
            gather(Text::Description);
        } else if (is(Dav, "collection") && m_current) {
            target().isCollection = true;
        } else if (is(CardDav, "addressbook") && m_current) {
            target().isAddressBook = true;
        } else if (is(Dav, "sync-token")) { // in a sync-collection answer, or a property
            gather(Text::SyncToken);
        } else if (is(Dav, "current-user-principal") || is(CardDav, "addressbook-home-set")) {
            // Remembers which element the next href belongs to, so that textRead() files it as
            // principal or home set rather than as the response's href.
            m_parent = m_xml.name().toString();
        }
        return true;
    }

    void gather(Text what)
    {
        m_text = what;
        m_buffer.clear();
    }

    void endElement()
    {
        --m_depth;
        if (m_text != Text::None) {
            // Since an element nested in a text element is refused, the end element met while
            // gathering is that text element's own. std::exchange resets the state before the text
            // is filed.
            textRead(std::exchange(m_text, Text::None), std::exchange(m_buffer, {}));
        } else if (is(Dav, "propstat") && m_current) {
            // A propstat with no status, or with a 2xx status, is merged. A 404 propstat, which
            // lists the properties the server lacks, is dropped, so its empty getetag never blanks
            // the response's etag.
            if (m_propStatus == 0 || (m_propStatus >= 200 && m_propStatus < 300))
                apply(*m_current);
            m_inPropstat = false;
            m_propStatus = 0;
        } else if (is(Dav, "response")) {
            // A response without a status line of its own gets 200 here, whether or not a propstat
            // was merged.
            if (m_current && m_current->status == 0)
                m_current->status = 200;
            m_current = nullptr;
        } else if (is(Dav, "current-user-principal") || is(CardDav, "addressbook-home-set")) {
            m_parent.clear();
        }
    }

    void textRead(Text what, const QString& text)
    {
        switch (what) {
        case Text::Href:
            // Only the first href outside a propstat names the response; later ones are left out.
            if (m_parent == QLatin1String("current-user-principal"))
                target().principal = text.trimmed();
            else if (m_parent == QLatin1String("addressbook-home-set"))
                target().addressBookHome = text.trimmed();
            else if (m_current->href.isEmpty() && !m_inPropstat)
                m_current->href = text.trimmed();
            break;
        case Text::Status:
            // Inside a propstat the status decides whether the propstat is merged; outside, it is
            // the response's own status (404 for a deleted card).
            if (m_inPropstat)
                m_propStatus = statusOf(text);
            else
                m_current->status = statusOf(text);
            break;
        case Text::Etag: target().etag = text.trimmed().toUtf8(); break;
        // The card's text is kept untrimmed, byte for byte, unlike the other values.
        case Text::AddressData: target().addressData = text.toUtf8(); break;
        case Text::DisplayName: target().displayName = text.trimmed(); break;
        case Text::Description: m_current->description = text.trimmed(); break;
        case Text::SyncToken:
            if (!m_current)
                m_answer.syncToken = text.trimmed().toUtf8();
            else
                target().syncToken = text.trimmed().toUtf8();
            break;
        case Text::None: break;
        }
    }

    bool is(const QString& ns, const char* name)
    {
        return m_xml.namespaceUri() == ns && m_xml.name() == QLatin1String(name);
    }

    // Values read inside a propstat go to the scratch response and wait for the propstat's status;
    // values outside go straight to the response.
    Response& target() { return m_inPropstat ? m_prop : *m_current; }

    // Only non-empty values overwrite, and the flags are ORed. A second accepted propstat
    // therefore adds properties without clearing those of the first.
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

    // The whole answer stays here, and m_fed marks how far it has been handed on.
    QByteArray m_data;
    qsizetype m_fed = 0; // bytes of m_data handed to m_xml
    QXmlStreamReader m_xml;
    Limits m_limits;
    bool m_sawRoot = false;
    bool m_finished = false;
    int m_depth = 0;
    Response* m_current = nullptr;
    Response m_prop;
    bool m_inPropstat = false;
    int m_propStatus = 0;
    QString m_parent;
    Text m_text = Text::None;
    QString m_buffer; // the text of the element being read, so far
};

namespace {

// Each name becomes an empty element in its namespace inside one prop; names are read as Latin-1.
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
    // Closes the root and any element `body` left open.
    w.writeEndDocument();
    return out;
}

} // namespace

MultistatusReader::MultistatusReader(const QByteArray& xml, const Limits& limits)
    : m_reader(std::make_unique<Reader>(xml, limits))
{
}

MultistatusReader::~MultistatusReader() = default;

bool MultistatusReader::readSome(int tokens)
{
    return m_reader->readSome(tokens);
}

const Answer& MultistatusReader::answer() const
{
    return m_reader->m_answer;
}

Answer parseMultistatus(const QByteArray& xml, const Limits& limits)
{
    MultistatusReader r(xml, limits);
    // One call may read up to 2^20 tokens, so this loop reads the whole answer at once, without
    // returning to the event loop.
    while (!r.readSome(1 << 20)) {
    }
    return r.answer();
}

QByteArray propfind(const QList<QByteArray>& davProps, const QList<QByteArray>& cardDavProps)
{
    return document(Dav, QStringLiteral("propfind"),
                    [&](QXmlStreamWriter& w) { writeProps(w, davProps, cardDavProps); });
}

QByteArray multiget(const QStringList& hrefs)
{
    return document(CardDav, QStringLiteral("addressbook-multiget"), [&](QXmlStreamWriter& w) {
        // Asks for each card's etag and text, then lists one href per card, written as given; the
        // writer escapes XML characters.
        writeProps(w, {"getetag"}, {"address-data"});
        for (const QString& h : hrefs)
            w.writeTextElement(Dav, QStringLiteral("href"), h);
    });
}

QByteArray syncCollection(const QByteArray& token)
{
    return document(Dav, QStringLiteral("sync-collection"), [&](QXmlStreamWriter& w) {
        // The token is written back as the server gave it. Sync level 1 asks for the collection's
        // direct members only.
        w.writeTextElement(Dav, QStringLiteral("sync-token"), QString::fromUtf8(token));
        w.writeTextElement(Dav, QStringLiteral("sync-level"), QStringLiteral("1"));
        writeProps(w, {"getetag"}, {});
    });
}

} // namespace DavXml
