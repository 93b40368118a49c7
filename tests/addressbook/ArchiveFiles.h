#pragma once

#include "addressbook/ArchiveSchema.h"
#include "platform/DbEngine.h"

#include <QFile>
#include <QStringList>

// Small archives for the tests: a card is its eleven values, missing ones left empty.
namespace ArchiveFiles {

inline bool make(const QString& path, const QList<QStringList>& cards)
{
    std::unique_ptr<Database> db = DBEngine::CreateDatabase(path, DBEngine::GeneralLocale);
    if (!db)
        return false;
    db->TableDefs.Append(ArchiveSchema::nomi());
    auto rs = db->OpenRecordset(ArchiveSchema::Table);
    db->BeginTrans();
    for (const QStringList& card : cards) {
        rs->AddNew();
        for (int i = 0; i < card.size(); ++i)
            rs->setValue(i, card.at(i).isEmpty() ? QVariant() : QVariant(card.at(i)));
        rs->Update();
    }
    db->CommitTrans();
    rs.reset();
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
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM [Nomi] ORDER BY ") + DBEngine::quoteName(orderField));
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
