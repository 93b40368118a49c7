#pragma once

#include "platform/Modem.h"

#include <QStringList>

// The serial modem, loaded from its module ("pravento-modem.so") the first time it is asked
// for anything, so that the serial port library stays out of the program's start-up. The
// module is looked for in the given folders in order; when none holds a usable one there is
// no modem: no ports, and dialling says why.
class ModemModule : public Modem
{
public:
    static constexpr const char* FileName = "pravento-modem.so";

    // folders: where to look for the module; candidates: as SerialModem's (empty: every
    // serial port of the system).
    explicit ModemModule(const QStringList& folders, const QStringList& candidates = {});
    ~ModemModule() override;

    // Beside the program, then where it is installed.
    static QStringList standardFolders();

    QStringList ports() override;
    bool dial(const QString& port, const QString& number, QString& error) override;
    void hangUp() override;

    // True once the module has been loaded.
    bool loaded() const { return m_modem != nullptr; }

private:
    Modem* modem();

    QStringList m_folders;
    QStringList m_candidates;
    bool m_tried = false;
    Modem* m_modem = nullptr;
};
