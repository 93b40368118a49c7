#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// The server's WebDAV answers (207 Multi-Status), read with limits: a hostile or broken server
// can make us neither use unbounded memory nor recurse without end.
namespace DavXml {

struct Limits
{
    int maxDepth = 32;               // elements nested deeper than this: the answer is refused
    qsizetype maxResponses = 200000; // <response> elements in one answer
};

struct Response
{
    QString href;
    int status = 0; // the response's own status (404 for a card deleted), else 200 when a property came
    QByteArray etag;
    QByteArray addressData; // the card, from addressbook-query or addressbook-multiget
    bool isAddressBook = false;
    bool isCollection = false;
    QString displayName;
    QString principal;       // current-user-principal
    QString addressBookHome; // addressbook-home-set
    QString description;     // the server's reason for an error (DAV:error, responsedescription)
    QByteArray syncToken;    // the collection's sync-token property
};

struct Answer
{
    bool ok = false;
    QString error; // why the answer was refused (Italian, to follow "una"), when !ok
    QList<Response> responses;
    QByteArray syncToken; // a sync-collection report's new token (outside any response)
};

Answer parseMultistatus(const QByteArray& xml, const Limits& limits = {});

// The same reading a part at a time, for an answer long enough to hold the event loop (a
// listing of thousands of cards): readSome() until it says the answer is whole.
class MultistatusReader
{
public:
    explicit MultistatusReader(const QByteArray& xml, const Limits& limits = {});
    ~MultistatusReader();
    MultistatusReader(const MultistatusReader&) = delete;
    MultistatusReader& operator=(const MultistatusReader&) = delete;

    // Reads on for about `tokens` XML tokens; true once the answer is whole or refused.
    bool readSome(int tokens = 64);
    // What was read: ok, or refused with its reason, once readSome() returned true.
    const Answer& answer() const;

private:
    class Reader;
    std::unique_ptr<Reader> m_reader;
};

// The request bodies.
QByteArray propfind(const QList<QByteArray>& davProps, const QList<QByteArray>& cardDavProps = {});
QByteArray multiget(const QStringList& hrefs);
QByteArray syncCollection(const QByteArray& token);

} // namespace DavXml
