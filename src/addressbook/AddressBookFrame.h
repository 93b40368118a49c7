#pragma once

#include "addressbook/AddressCard.h"
#include "platform/Platform.h"

#include <QGroupBox>

#include <memory>

class DataControl;
class DatabaseCardArchive;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Frame11 on the "Rubrica" tab: the card's eleven boxes bound to the archive, the buttons that
// create, load and order it, add, save, delete and find cards, and the telephone button.
class AddressBookFrame : public QGroupBox
{
    Q_OBJECT

public:
    AddressBookFrame(const Platform& platform, QWidget* parent = nullptr);
    ~AddressBookFrame() override;

    // Asks for a text and goes to the first card, in the current order, at or after it in
    // the field the order list shows.
    void CercaRecord();

    DataControl* dbNomi() const { return m_data; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sscCreaArc_Click();
    void cmdCaricaDb_Click();
    void cmdOrdina_Click();
    void dbNomi_Validate(int action, int save);
    void cmdNuovaScheda_Click();
    void cmdSalvaScheda_Click();
    void cmdCancellaScheda_Click();
    void sscShowTel_Click();
    // Returns the character, or 0 when the box refuses it.
    int txtCampo_KeyPress(int index, int keyAscii);

    QString caption() const;
    int message(const QString& text, int style, const QString& title);
    void beep();
    void setCardButtons(bool nuova, bool salva, bool cancella);
    void clearBoxes();
    void reportLoadFailure(const class DbError& error);
    void checkFields(const struct TableDef& nomi);
    void convertEarlierArchive();

    Platform m_platform;
    QWidget* m_boxes[CardField::Count] = {};
    QComboBox* m_order = nullptr;
    QPushButton* m_nuova = nullptr;
    QPushButton* m_salva = nullptr;
    QPushButton* m_cancella = nullptr;
    DataControl* m_data = nullptr;
    std::unique_ptr<DatabaseCardArchive> m_cards; // the archive as cards, for the vCard menu
    bool m_dialling = false;
};
