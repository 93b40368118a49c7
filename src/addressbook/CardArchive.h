#pragma once

#include "addressbook/AddressCard.h"

#include <QString>
#include <QStringList>

#include <functional>

class Database;

// What moving cards between the archive and an exchange file needs of the archive.
class CardArchive
{
public:
    virtual ~CardArchive() = default;

    virtual bool isLoaded() const = 0;
    // The archive's file, so that an export never writes over it.
    virtual QString fileName() const = 0;
    virtual CardField::Sizes fieldSizes() const = 0;
    virtual qint64 cardCount() = 0;

    // Calls take with every card until it returns false; false when the archive could not be read.
    virtual bool forEachCard(const std::function<bool(const AddressCard&)>& take) = 0;

    // Cards added between beginChanges and commitChanges are stored all or none.
    virtual bool beginChanges() = 0;
    virtual bool addCard(const AddressCard& card) = 0;
    virtual bool commitChanges() = 0;
    virtual void rollbackChanges() = 0;

    // The database behind the archive, and its table's field names by position, when there is
    // one (the sync keeps its records there).
    virtual Database* database() const { return nullptr; }
    virtual QStringList fieldNames() const { return {}; }
};
