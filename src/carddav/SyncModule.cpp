// The entry point of the sync's library, which the address book loads on first use.
#include "carddav/SyncCommand.h"
#include "carddav/SyncCommands.h"
#include "platform/linux/KeychainPasswordStore.h"

extern "C" Q_DECL_EXPORT bool pravento_sync_command(int command, const SyncContext& context)
{
    KeychainPasswordStore keyring;
    SyncContext c = context;
    if (!c.passwords)
        c.passwords = &keyring;
    SyncCommands commands(c);
    return command == int(SyncCommand::Settings) ? commands.settings() : commands.sync();
}
