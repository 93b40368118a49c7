#include "cipher/frmView.h"

#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

#include "cipher/TextView.h"

frmView::frmView(const Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_platform(platform)
{
    setObjectName(QStringLiteral("frmView"));
    setSizeGripEnabled(false);
    // Nothing typed here would ever be saved, so the view takes no typing.
    m_rtfView = new TextView(this);
    m_rtfView->setObjectName(QStringLiteral("rtfView"));
    resize(Twips::toPixels(6372), Twips::toPixels(3732));
}

void frmView::setText(const QString& text)
{
    m_rtfView->setPlainText(text);
}

void frmView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    WindowPlacement::centre(this, *m_platform.screen);
    m_rtfView->setGeometry(rect());
}
