#pragma once

#include "addressbook/ArchiveSchema.h"
#include "platform/DbEngine.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

// Small archives for the tests: a card is its eleven values, missing ones left empty.
namespace ArchiveFiles {

inline void addCards(Database& db, const QList<QStringList>& cards)
{
    auto rs = db.OpenRecordset(ArchiveSchema::Table);
    db.BeginTrans();
    for (const QStringList& card : cards) {
        rs->AddNew();
        for (int i = 0; i < card.size(); ++i)
            rs->setValue(i, card.at(i).isEmpty() ? QVariant() : QVariant(card.at(i)));
        rs->Update();
    }
    db.CommitTrans();
}

// An archive as the builds before this one wrote it: every field declared with the program's
// own order, a name no other SQLite tool knows.
inline bool makeEarlier(const QString& path, const QList<QStringList>& cards)
{
    std::unique_ptr<Database> db = DBEngine::CreateDatabase(path, DBEngine::GeneralLocale);
    if (!db)
        return false;
    const TableDef nomi = ArchiveSchema::nomi();
    QStringList columns;
    for (const Field& f : nomi.Fields)
        columns << DBEngine::quoteName(f.Name)
                       + (f.Type == FieldType::Memo ? QStringLiteral(" LONGTEXT")
                                                    : QStringLiteral(" TEXT(%1)").arg(f.Size))
                       + QStringLiteral(" COLLATE PV_ITALIANO");
    {
        QSqlQuery q(db->connection());
        if (!q.exec(QStringLiteral("CREATE TABLE [Nomi] (%1)").arg(columns.join(", ")))
            || !q.exec(QStringLiteral("CREATE INDEX [Nome_Index] ON [Nomi] ([Nome])"))
            || !q.exec(QString::fromUtf8("CREATE INDEX [Società_Index] ON [Nomi] ([Società])")))
            return false;
    }
    addCards(*db, cards);
    db->Close();
    return true;
}

inline bool make(const QString& path, const QList<QStringList>& cards)
{
    std::unique_ptr<Database> db = DBEngine::CreateDatabase(path, DBEngine::GeneralLocale);
    if (!db)
        return false;
    db->TableDefs.Append(ArchiveSchema::nomi());
    addCards(*db, cards);
    db->Close();
    return true;
}

// A new empty archive, opened for use as the program opens it (exclusive, writable).
inline std::unique_ptr<Database> openNew(const QString& path)
{
    std::unique_ptr<Database> made = DBEngine::CreateDatabase(path, DBEngine::GeneralLocale);
    if (!made)
        return nullptr;
    made->TableDefs.Append(ArchiveSchema::nomi());
    made->Close();
    return DBEngine::OpenDatabase(path, true, false);
}

// Every card's values, sorted by the given field.
inline QList<QStringList> read(Database& db, const QString& orderField = QStringLiteral("Cognome"))
{
    QList<QStringList> cards;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM [Nomi] ORDER BY ") + DBEngine::collated(orderField));
    for (int i = 0; i < rs->RecordCount(); ++i) {
        i == 0 ? rs->MoveFirst() : rs->MoveNext();
        QStringList card;
        for (const QVariant& v : rs->values())
            card << v.toString();
        cards << card;
    }
    return cards;
}

// The same through a connection of its own, for a file nobody holds.
inline QList<QStringList> read(const QString& path, const QString& orderField = QStringLiteral("Cognome"))
{
    auto db = DBEngine::OpenDatabase(path, false, false);
    return read(*db, orderField);
}

inline QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace ArchiveFiles
