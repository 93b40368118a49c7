#include "cipher/ViewWindow.h"

#include "platform/Twips.h"
#include "platform/WindowPlacement.h"

#include <QPlainTextEdit>

ViewWindow::ViewWindow(const Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_platform(platform)
{
    setObjectName(QStringLiteral("frmView"));
    setSizeGripEnabled(false);
    m_rtfView = new QPlainTextEdit(this);
    m_rtfView->setObjectName(QStringLiteral("rtfView"));
    // Nothing typed here would ever be saved, so it takes no typing.
    m_rtfView->setReadOnly(true);
    m_rtfView->setLineWrapMode(QPlainTextEdit::NoWrap);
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
    m_rtfView->setGeometry(rect());
}
