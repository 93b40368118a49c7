#pragma once

#include "addressbook/CardArchive.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class Database;

// The loaded archive's table Nomi as cards, for the vCard import and export. Cards are read
// with one forward query and added with one prepared statement, so that a large exchange file
// costs neither a query per card nor the whole table in memory.
class DatabaseCardArchive : public CardArchive
{
public:
    // database gives the archive that is loaded now, or nullptr.
    explicit DatabaseCardArchive(std::function<Database*()> database);

    bool isLoaded() const override;
    QString fileName() const override;
    CardField::Sizes fieldSizes() const override;
    qint64 cardCount() override;
    bool forEachCard(const std::function<bool(const AddressCard&)>& take) override;
    bool beginChanges() override;
    bool addCard(const AddressCard& card) override;
    bool commitChanges() override;
    void rollbackChanges() override;
    Database* database() const override;
    // The table's field names by position; empty when the table is not the archive's.
    QStringList fieldNames() const override;

private:
    std::function<Database*()> m_database;
    std::optional<QSqlQuery> m_insert;
};
