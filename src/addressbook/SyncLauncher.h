#pragma once

#include "carddav/SyncCommand.h"

class CardArchive;
class Dialogs;
class QWidget;

// Runs the sync's commands from the address book. Their library, with the network and the
// keyring, is loaded the first time one is chosen and not before.
namespace SyncLauncher {

// True when the archive's cards changed. A library that cannot be loaded is reported to the
// user and nothing happens.
bool run(SyncCommand command, QWidget* parent, CardArchive& archive, Dialogs& dialogs);

} // namespace SyncLauncher
