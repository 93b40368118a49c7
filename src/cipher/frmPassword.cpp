/*
 * A fixed-size dialog that asks for a password twice, with each masked box labelled by the line
 * above it. Pressing Ok compares the two boxes. On a mismatch it shows a warning and keeps the
 * dialog open; on a match it stores the text, which password() returns, and accepts. The dialog is
 * centred on the platform's screen the first time it is shown.
 */
#include "cipher/frmPassword.h"
#include "platform/Texts.h"

#include "platform/Dialogs.h"
#include "ui/Controls.h"
#include "ui/Twips.h"
#include "ui/WindowPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QString frmPassword::Caption = Texts::ProductTitle + QStringLiteral("  - Password");

namespace {

// Masked with the program style's password character.
QLineEdit* passwordBox(QWidget* parent, const QString& name, int top)
{
    // Position and size are in twips, passed to Controls::textBox, and only top varies between the
    // two boxes.
    QLineEdit* box = Controls::textBox(parent, name, 144, top, 4428, 288);
    box->setEchoMode(QLineEdit::Password);
    Controls::setBackground(box, Colors::Grey);
    Controls::setForeground(box, Colors::Navy);
    return box;
}

} // namespace

frmPassword::frmPassword(const Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_platform(platform)
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(Caption);
    // The dialog is not deleted on close, so password() can still be read after it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(Twips::toPixels(4728), Twips::toPixels(2232));

    QLabel* first = Controls::label(this, QStringLiteral("lblPassword"), QStringLiteral("Digitare la password..."), 144,
                                    240, 4632, 192);
    m_txtPassword = passwordBox(this, QStringLiteral("txtPassword"), 492);
    QLabel* again = Controls::label(this, QStringLiteral("lblPassCheck"),
                                    QStringLiteral("Ripetere la password per la verifica..."), 144, 840, 4572, 192);
    m_txtPassCheck = passwordBox(this, QStringLiteral("txtPassCheck"), 1092);
    // A screen reader names each box by the line above it.
    first->setBuddy(m_txtPassword);
    again->setBuddy(m_txtPassCheck);
    QPushButton* ok = Controls::button(this, QStringLiteral("cmdOK"), QStringLiteral("&Ok"), 3768, 1656, 804, 288);
    // As the default button, Ok is pressed by Enter from either box.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &frmPassword::cmdOK_Click);

    setTabOrder(m_txtPassword, m_txtPassCheck);
    setTabOrder(m_txtPassCheck, ok);
    m_txtPassword->setFocus();
}

void frmPassword::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag limits centring to the first show; later shows keep wherever the window was moved.
    if (!m_centred) {
        m_centred = true;
        WindowPlacement::centre(this, *m_platform.screen, *m_platform.timers);
    }
}

void frmPassword::cmdOK_Click()
{
    // On a mismatch nothing is stored and the dialog stays open, so password() keeps its previous
    // value.
    if (m_txtPassCheck->text() != m_txtPassword->text()) {
        m_platform.dialogs->messageBox(this, QStringLiteral("Il controllo delle Password non risulta esatto!"),
                                       MsgStyle::Exclamation, windowTitle());
        return;
    }
    // The password is stored only when both boxes match, before accept closes the dialog.
    m_passwordCorrente = m_txtPassword->text();
    accept();
}
