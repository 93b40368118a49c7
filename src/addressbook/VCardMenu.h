#pragma once

#include "carddav/SyncCommand.h"
#include "platform/Platform.h"

#include <QObject>
#include <QPointer>

class CardArchive;
class QMenu;
class QWidget;

// The address-book frame's right-click menu: import cards from a vCard file and export every
// card to one, sync with a server and its settings. Its commands are enabled only while an
// archive is loaded. The boxes keep
// their own editing menu.
class VCardMenu : public QObject
{
    Q_OBJECT

public:
    VCardMenu(QWidget* frame, const Platform& platform, CardArchive& archive);

    // The menu as it pops up now, its commands enabled by the archive's state.
    QMenu* menu();

    void importCards();
    void exportCards();

signals:
    // Cards were added to the archive: the frame shows its first card again.
    void cardsImported();

private:
    void runSync(SyncCommand command);
    void message(const QString& text, int style);

    QWidget* m_frame;
    Platform m_platform;
    CardArchive& m_archive;
    QPointer<QMenu> m_menu;
};
