#pragma once

#include "carddav/CardDavClient.h"
#include "carddav/SyncPlan.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class SyncArchive;

// One sync of the archive with one address book, run from the event loop: it asks the server
// what changed, plans, then carries the plan out a window of cards at a time (their server
// cards fetched together), never holding the loop for long. Every change here is stored in the
// same transaction as its record, so a sync cancelled, cut off or killed leaves the archive and
// its records agreeing, and the next sync goes on from there.
//
// Records it cannot trust (none yet, of another book, or damaged) are never acted on: the sync
// then deletes nothing on either side and pairs the cards of both sides by content, as a first
// sync does, sending and taking only what it cannot pair.
class CardSync : public QObject
{
    Q_OBJECT

public:
    struct Counts
    {
        int uploaded = 0;   // new or changed on the server
        int downloaded = 0; // new or changed here
        int deletedRemote = 0;
        int deletedLocal = 0;
        int conflicts = 0;     // edited on both sides: kept twice
        int left = 0;          // changed again meanwhile: the next sync sees them
        int paired = 0;        // equal on both sides, not recorded before: only recorded
        int shortened = 0;     // received with values longer than their fields: cut to fit
        QStringList keptThere; // server cards the archive cannot hold, left there untouched
        QStringList outside;   // hrefs the server named outside the address book: ignored
    };

    // Cards that a sync without trusted records sends or takes without asking.
    static constexpr int FewUnpaired = 5;
    // Actions carried out together: their server cards are fetched in one request.
    static constexpr qsizetype Window = 100;

    CardSync(CardDavClient& client, SyncArchive& archive, QObject* parent = nullptr);

    // Starts the sync; finished() tells its end.
    void start(const QUrl& book);
    void cancel();

    // Asked, in a sync without trusted records, before it sends `send` and takes `take` cards it
    // could not pair when both are many and both sides hold cards: false stops it. Unset: yes.
    std::function<bool(int send, int take)> confirmUnpaired;

    const Counts& counts() const { return m_counts; }
    // Why the sync stopped (Italian); empty after a sync that went through.
    QString error() const { return m_error; }
    // Why the last sync's records were not trusted, when they were damaged; empty otherwise.
    QString damage() const { return m_damage; }
    bool authenticationFailed() const { return m_authFailed; }

signals:
    void progress(int done, int total);
    void finished(bool ok);

private:
    struct Received
    {
        QByteArray etag;
        std::optional<AddressCard> card;
        QByteArray hash; // the card's, when it has one
        bool shortened = false;
    };

    // The start, a slice of the event loop at a time: the archive's cards (hashed as they come),
    // then its records, then the server's listing or changes.
    void inSlices(std::function<bool()> part, std::function<void()> then);
    bool readCards();
    void cardsRead();
    void recordsRead(bool readable);
    void askServer();
    void listed(bool ok, const QHash<QString, QByteArray>& etags, const QByteArray& token, const QStringList& outside);
    void fetchNew();
    void paired();
    void step();
    // Starts the next window of the plan: true when it needs no server card, so that it goes on
    // at once; false when they are asked for (step() follows the answer) or the sync has stopped.
    bool fetchWindow();
    // Carries out the action at m_next; false when it waits for the server (it calls step() again
    // when the answer is in) or the sync has stopped.
    bool act(const SyncAction& a);
    void upload(const SyncAction& a, const AddressCard& card, qint64 row);
    void uploadEdit(const SyncAction& a);
    void deleteRemote(const SyncAction& a);
    void end();

    bool beginLocal();
    bool commit();
    bool keep(const QString& href, const QByteArray& etag, qint64 row, const AddressCard* card);
    bool drop(const QString& href);
    void takeServerCards(const QList<CardDavClient::Card>& cards);
    void fail(const QString& why);
    bool stop(const QString& why); // fail(why), and false
    // The records' spelling of an href the server wrote, when one names the same card.
    QString known(const QString& href) const;
    void failClient();
    void failReply(const CardDavClient::Reply& r);
    void done(bool ok);

    CardDavClient& m_client;
    SyncArchive& m_archive;
    QUrl m_book;
    CardField::Sizes m_sizes{};
    Counts m_counts;
    QString m_error;
    QString m_damage;
    bool m_authFailed = false;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_readFailed = false;

    QList<StoredCard> m_local;
    SyncRecords m_records;
    bool m_trusted = false;
    bool m_reset = false; // the records are to be started again at the first write
    QByteArray m_token;
    QHash<QString, QString> m_spelling; // the records' hrefs by their canonical form
    QHash<QString, QByteArray> m_server;
    QList<SyncAction> m_plan;
    qsizetype m_next = 0;
    qsizetype m_fetchedTo = 0; // the plan's actions whose server cards were asked for
    QHash<QString, Received> m_received;
    QHash<QString, QByteArray> m_rawCards; // the server cards of the current window
    QStringList m_toFetch;
    qsizetype m_fetchNext = 0;
    bool m_batchOpen = false;
    int m_batchSize = 0;
    int m_steps = 0;
};
