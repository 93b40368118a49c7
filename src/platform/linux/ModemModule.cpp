/*
 * Loads the serial modem from its module on first need and forwards each call to the modem that
 * module makes. modem() looks up the entry point once, through moduleEntry, and remembers the
 * outcome, so a missing module is searched for only on the first call. ports and dial may trigger
 * that load, while hangUp acts only on a modem already made.
 */
#include "platform/linux/ModemModule.h"

#include "platform/linux/ModuleEntry.h"

#include <QCoreApplication>

namespace {
using MakeModem = Modem* (*)(const QStringList* candidates);
} // namespace

ModemModule::ModemModule(const QStringList& folders, const QStringList& candidates)
    : m_folders(folders)
    , m_candidates(candidates)
{
}

// The modem made by the module is deleted while the module is still loaded; the module
// itself stays for the rest of the run.
ModemModule::~ModemModule()
{
    delete m_modem;
}

QStringList ModemModule::standardFolders()
{
    return {QCoreApplication::applicationDirPath(), QStringLiteral(PV_MODULE_DIR)};
}

Modem* ModemModule::modem()
{
    if (m_tried)
        return m_modem;
    m_tried = true;
    if (const auto make = reinterpret_cast<MakeModem>(moduleEntry(m_folders, FileName, "pravento_serial_modem")))
        m_modem = make(&m_candidates);
    return m_modem;
}

QStringList ModemModule::ports()
{
    Modem* m = modem();
    return m ? m->ports() : QStringList();
}

bool ModemModule::dial(const QString& port, const QString& number, QString& error)
{
    Modem* m = modem();
    // With no module, dial fails with a message naming the module's file rather than any error
    // from a modem.
    if (!m) {
        error = QStringLiteral("Il servizio del modem non è disponibile (manca il modulo %1).")
                    .arg(QString::fromLatin1(FileName));
        return false;
    }
    return m->dial(port, number, error);
}

void ModemModule::hangUp()
{
    // Never loads the module: if no modem was made, there is nothing to hang up.
    if (m_modem)
        m_modem->hangUp();
}
