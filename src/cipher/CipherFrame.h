#pragma once

#include "cipher/EncodedFile.h"
#include "platform/Platform.h"

#include <QGroupBox>

class QPlainTextEdit;
class QPushButton;

// Frame12 "Codifica/Decodifica file": chooses a file, encodes or decodes it in place
// with a password, and shows its text.
class CipherFrame : public QGroupBox
{
    Q_OBJECT

public:
    CipherFrame(const Platform& platform, QWidget* parent);

    // Start-up: no file selected, the three commands disabled.
    void resetSelection();

    // Encode or decode the file named in txtFile with the password just confirmed.
    EncodedFile::Outcome Codifica();
    EncodedFile::Outcome Decodifica();

    const QByteArray& intestazioneFile() const { return m_intestazioneFile; }
    const QString& passwordCorrente() const { return m_passwordCorrente; }

private:
    void cmdDialogo_Click();
    void txtFile_Change();
    void cmdCodifica_Click();
    void cmdDecodifica_Click();
    void cmdView_Click();

    const QByteArray& path() const { return m_path; }
    void offerLeftovers();
    void askPassword();
    void runCommand(EncodedFile::Outcome (CipherFrame::*command)());
    void report(const EncodedFile::Outcome& outcome);

    Platform m_platform;
    QPushButton* m_cmdCodifica = nullptr;
    QPushButton* m_cmdDecodifica = nullptr;
    QPushButton* m_cmdDialogo = nullptr;
    QPushButton* m_cmdView = nullptr;
    QPlainTextEdit* m_txtFile = nullptr;
    QString m_cdlOneFileName; // the dialog opens with the file last chosen
    // The chosen file's path as the dialog gave it, byte for byte; txtFile only shows it.
    QByteArray m_path;
    QString m_passwordCorrente;
    QByteArray m_intestazioneFile;
};
