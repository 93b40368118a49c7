/*
 * A dialog that holds a TextView filling its whole client area. It starts at a size given in
 * twips, and on every resize it is centred on the platform's screen and the view is stretched over
 * the new rectangle.
 */
#include "cipher/ViewWindow.h"

#include "platform/Twips.h"
#include "platform/WindowPlacement.h"

#include "cipher/TextView.h"

ViewWindow::ViewWindow(const Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_platform(platform)
{
    setObjectName(QStringLiteral("frmView"));
    setSizeGripEnabled(false);
    // Nothing typed here would ever be saved, so the view takes no typing.
    m_rtfView = new TextView(this);
    m_rtfView->setObjectName(QStringLiteral("rtfView"));
    // The initial size is converted from twips to pixels. Each resize, this first one included,
    // goes through resizeEvent.
    resize(Twips::toPixels(6372), Twips::toPixels(3732));
}

void ViewWindow::setText(const QString& text)
{
    m_rtfView->setPlainText(text);
}

void ViewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    WindowPlacement::centre(this, *m_platform.screen);
    // The view has no layout, so it is fitted to the dialog by hand after each resize.
    m_rtfView->setGeometry(rect());
}
