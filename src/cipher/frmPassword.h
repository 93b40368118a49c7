#pragma once

#include "platform/Platform.h"

#include <QDialog>

class QLineEdit;

// frmPassword: asks for a password typed twice. Shown modally; afterwards password()
// is the confirmed password, empty when the window was closed without confirming.
class frmPassword : public QDialog
{
    Q_OBJECT

public:
    static const QString Caption;

    frmPassword(const Platform& platform, QWidget* parent);

    const QString& password() const { return m_passwordCorrente; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cmdOK_Click();

    Platform m_platform;
    QLineEdit* m_txtPassword = nullptr;
    QLineEdit* m_txtPassCheck = nullptr;
    QString m_passwordCorrente;
    bool m_centred = false;
};
