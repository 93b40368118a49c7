/*
 * A dialog that shows a file in a TextView filling its client area. open passes the TextView's
 * result through: 0, or an errno value. When the view refuses a copy, the dialog shows a warning
 * that names the limit in MiB. Each resize centres the dialog on the screen and stretches the view
 * over it.
 */
#include "cipher/frmView.h"

#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

#include "cipher/TextView.h"
#include "platform/Dialogs.h"

frmView::frmView(const Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_platform(platform)
{
    setObjectName(QStringLiteral("frmView"));
    setSizeGripEnabled(false);
    // Nothing typed here would ever be saved, so the view takes no typing.
    m_rtfView = new TextView(this);
    m_rtfView->setObjectName(QStringLiteral("rtfView"));
    resize(Twips::toPixels(6372), Twips::toPixels(3732));
    connect(m_rtfView, &TextView::copyRefused, this, [this] {
        // MaxCopy shifted right by 20 is the limit in MiB: 64 * 1024 * 1024 gives 64.
        m_platform.dialogs->messageBox(this,
                                       QStringLiteral("La selezione è troppo grande per gli appunti: se ne possono "
                                                      "copiare al massimo %1 MiB alla volta.")
                                           .arg(TextView::MaxCopy >> 20),
                                       MsgStyle::Exclamation, windowTitle());
    });
}

int frmView::open(const QByteArray& path)
{
    return m_rtfView->open(path);
}

void frmView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    WindowPlacement::centre(this, *m_platform.screen, *m_platform.timers);
    // The view has no layout, so it is fitted to the dialog's rectangle by hand after each resize.
    m_rtfView->setGeometry(rect());
}
