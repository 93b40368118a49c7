#include "addressbook/AddressBookFrame.h"

#include "addressbook/DataControl.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// One card field: its box (left, top, width, max length) and its label (index, caption,
// left, top). All boxes but the notes are one line high.
struct Field
{
    int left, top, width, maxLength;
    int labelIndex;
    const char* caption;
    int labelLeft, labelTop;
};

const Field fields[] = {
    {168, 300, 2868, 28, 0, "Cognome", 168, 144},     {168, 732, 2868, 28, 1, "Nome", 168, 576},
    {168, 1176, 2868, 28, 2, "Società", 168, 1020},   {168, 1620, 2868, 28, 3, "Indirizzo ", 168, 1464},
    {168, 2064, 804, 5, 5, "Cod. post.", 168, 1908},  {168, 2508, 2868, 28, 6, "Città", 168, 2352},
    {168, 2952, 2868, 28, 7, "Nazione", 168, 2796},   {3192, 300, 2112, 20, 8, "Telefono", 3192, 144},
    {3192, 732, 2112, 20, 9, "Fax", 3192, 576},       {3192, 1176, 2112, 28, 10, "e-Mail", 3204, 1020},
    {3192, 1620, 2112, 0, 11, "Note", 3216, 1464},
};
constexpr int NotesField = 10;

void fieldLook(QWidget* box)
{
    Controls::setBackground(box, Colors::LightGrey);
    Controls::setForeground(box, Colors::Navy);
}

QToolButton* pictureButton(QWidget* parent, const QString& name, const QString& picture, int left, int top,
                           int width, int height)
{
    auto* button = new QToolButton(parent);
    Controls::place(button, name, left, top, width, height);
    button->setIcon(QIcon(Pictures::render(picture, QSize(32, 32))));
    button->setIconSize(QSize(32, 32));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

AddressBookFrame::AddressBookFrame(const Platform&, QWidget* parent)
    : QGroupBox(parent)
{
    Controls::setUpFrame(this, "Frame11", QString(), 168, 396, 5520, 3720);

    for (int i = 0; i <= NotesField; ++i) {
        const Field& f = fields[i];
        const QString name = QString("txtCampo(%1)").arg(i);
        QWidget* box;
        if (i == NotesField) {
            auto* notes = new QPlainTextEdit(this);
            Controls::place(notes, name, f.left, f.top, f.width, 696);
            notes->setFont(Fonts::small());
            notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            notes->setPlainText("Archivio non caricato !\n");
            box = notes;
        } else {
            auto* line = Controls::textBox(this, name, f.left, f.top, f.width, 252);
            line->setMaxLength(f.maxLength);
            box = line;
        }
        fieldLook(box);
        Controls::label(this, QString("lblCampo(%1)").arg(f.labelIndex), QString::fromUtf8(f.caption), f.labelLeft,
                        f.labelTop, 1332, 192);
    }

    pictureButton(this, "sscCreaArc", ":/pictures/book.svg", 3192, 2376, 1224, 528);
    pictureButton(this, "sscShowTel", ":/pictures/telephone.svg", 4500, 2376, 804, 528);

    const struct
    {
        const char* name;
        const char* caption;
        int left;
    } cardButtons[] = {{"cmdNuovaScheda", "N", 3192},
                       {"cmdSalvaScheda", "S", 3516},
                       {"cmdTrovaScheda", "T", 3840},
                       {"cmdCancellaScheda", "C", 4164}};
    for (const auto& b : cardButtons)
        Controls::button(this, b.name, b.caption, b.left, 2952, 252, 252);
    Controls::button(this, "cmdCaricaDb", "Carica db", 4500, 2952, 804, 252);

    auto* order = new QComboBox(this);
    Controls::place(order, "cboOrdina", 168, 3264, 2004, 252);
    order->setEditable(false);
    order->setFont(Fonts::small(6.6, true));
    Controls::setBackground(order, Colors::DarkGrey);
    Controls::setForeground(order, Colors::LightGrey);
    Controls::button(this, "cmdOrdina", "Ordina", 2244, 3264, 804, 252);

    auto* records = new DataControl(this);
    Controls::place(records, "dbNomi", 3192, 3264, 2136, 276);
    records->setText(" ");
}
