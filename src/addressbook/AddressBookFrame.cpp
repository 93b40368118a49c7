#include "addressbook/AddressBookFrame.h"

#include "addressbook/ArchiveSchema.h"
#include "addressbook/DataControl.h"
#include "addressbook/DatabaseCardArchive.h"
#include "addressbook/FieldLimit.h"
#include "addressbook/NotesWrap.h"
#include "addressbook/Telephone.h"
#include "addressbook/VCardMenu.h"
#include "platform/Beeper.h"
#include "platform/Dialogs.h"
#include "platform/Modem.h"
#include "platform/TelephoneLink.h"
#include "platform/Texts.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/Twips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <iterator>

namespace {

// Where each card field's box and its label lie (the label's index in its name skips 4).
// All boxes but the notes are one line high.
struct BoxPlace
{
    int left, top, width;
    int labelIndex, labelLeft, labelTop;
};

constexpr BoxPlace places[] = {
    {168, 300, 2868, 0, 168, 144},      {168, 732, 2868, 1, 168, 576},      {168, 1176, 2868, 2, 168, 1020},
    {168, 1620, 2868, 3, 168, 1464},    {168, 2064, 804, 5, 168, 1908},     {168, 2508, 2868, 6, 168, 2352},
    {168, 2952, 2868, 7, 168, 2796},    {3192, 300, 2112, 8, 3192, 144},    {3192, 732, 2112, 9, 3192, 576},
    {3192, 1176, 2112, 10, 3204, 1020}, {3192, 1620, 2112, 11, 3216, 1464},
};
static_assert(std::size(places) == CardField::Count);

void fieldLook(QWidget* box)
{
    Controls::setBackground(box, Colors::LightGrey);
    Controls::setForeground(box, Colors::Navy);
}

QToolButton* pictureButton(QWidget* parent, const QString& name, const QString& picture, int left, int top, int width,
                           int height)
{
    auto* button = new QToolButton(parent);
    Controls::place(button, name, left, top, width, height);
    button->setIcon(QIcon(Pictures::render(picture, QSize(32, 32))));
    button->setIconSize(QSize(32, 32));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

AddressBookFrame::AddressBookFrame(const Platform& platform, QWidget* parent)
    : QGroupBox(parent)
    , m_platform(platform)
{
    Controls::setUpFrame(this, "Frame11", QString(), 168, 396, 5520, 3720);

    for (int i = 0; i < CardField::Count; ++i) {
        const BoxPlace& f = places[i];
        const QString name = QString("txtCampo(%1)").arg(i);
        QWidget* box;
        if (CardField::isNotes(i)) {
            auto* notes = new QPlainTextEdit(this);
            Controls::place(notes, name, f.left, f.top, f.width, 696);
            notes->setFont(Fonts::small());
            notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Tab goes to the next box, as in every other box; it never types a tab.
            notes->setTabChangesFocus(true);
            NotesWrap::follow(notes);
            notes->setPlainText("Archivio non caricato !\n");
            box = notes;
        } else {
            auto* line = Controls::textBox(this, name, f.left, f.top, f.width, 252);
            FieldLimit::attach(line, CardField::schema[i].size);
            box = line;
        }
        fieldLook(box);
        m_boxes[i] = box;
        box->installEventFilter(this);
        QLabel* caption = Controls::label(this, QString("lblCampo(%1)").arg(f.labelIndex),
                                          QString::fromUtf8(CardField::schema[i].caption), f.labelLeft, f.labelTop,
                                          1332, 192);
        caption->setBuddy(box); // a screen reader names the box by its caption
    }

    auto* create = pictureButton(this, "sscCreaArc", ":/pictures/book.svg", 3192, 2376, 1224, 528);
    auto* telephone = pictureButton(this, "sscShowTel", ":/pictures/telephone.svg", 4500, 2376, 804, 528);
    connect(create, &QToolButton::clicked, this, &AddressBookFrame::sscCreaArc_Click);
    connect(telephone, &QToolButton::clicked, this, &AddressBookFrame::sscShowTel_Click);

    const struct
    {
        const char* name;
        const char* caption;
        int left;
    } cardButtons[] = {{"cmdNuovaScheda", "N", 3192},
                       {"cmdSalvaScheda", "S", 3516},
                       {"cmdTrovaScheda", "T", 3840},
                       {"cmdCancellaScheda", "C", 4164}};
    QPushButton* card[4];
    for (int i = 0; i < 4; ++i)
        card[i] = Controls::button(this, cardButtons[i].name, cardButtons[i].caption, cardButtons[i].left, 2952, 252,
                                   252);
    m_nuova = card[0];
    m_salva = card[1];
    m_cancella = card[3];
    connect(m_nuova, &QPushButton::clicked, this, &AddressBookFrame::cmdNuovaScheda_Click);
    connect(m_salva, &QPushButton::clicked, this, &AddressBookFrame::cmdSalvaScheda_Click);
    connect(card[2], &QPushButton::clicked, this, &AddressBookFrame::CercaRecord);
    connect(m_cancella, &QPushButton::clicked, this, &AddressBookFrame::cmdCancellaScheda_Click);
    auto* load = Controls::button(this, "cmdCaricaDb", "Carica db", 4500, 2952, 804, 252);
    connect(load, &QPushButton::clicked, this, &AddressBookFrame::cmdCaricaDb_Click);

    auto* order = new QComboBox(this);
    Controls::place(order, "cboOrdina", 168, 3264, 2004, 252);
    order->setEditable(false);
    order->setToolTip(QStringLiteral("Indice per l'ordine delle schede"));
    order->setAccessibleName(order->toolTip());
    order->view()->setAccessibleName(order->toolTip());
    order->setFont(Fonts::small(6.6, true));
    Controls::setBackground(order, Colors::DarkGrey);
    Controls::setForeground(order, Colors::LightGrey);
    m_order = order;
    auto* sort = Controls::button(this, "cmdOrdina", "Ordina", 2244, 3264, 804, 252);
    connect(sort, &QPushButton::clicked, this, &AddressBookFrame::cmdOrdina_Click);

    m_data = new DataControl(this);
    Controls::place(m_data, "dbNomi", 3192, 3264, 2136, 276);
    m_data->setText(" ");
    m_data->setExclusive(true);
    m_data->setReadOnly(false);
    for (int i = 0; i < CardField::Count; ++i) {
        m_boxes[i]->setProperty("DataField", CardField::name(i));
        m_data->bind(m_boxes[i]);
    }
    connect(m_data, &DataControl::Validate, this, &AddressBookFrame::dbNomi_Validate);
    connect(m_data, &DataControl::StoreFailed, this, [this](int, const QString& why) {
        // The notification already set the buttons for a card left, but the card was not left:
        // a new card that could not be stored is still pending.
        if (m_data->Recordset() && m_data->Recordset()->isAdding())
            setCardButtons(false, true, false);
        beep();
        message(QStringLiteral("Impossibile registrare le modifiche della scheda !\n%1").arg(why), MsgStyle::Critical,
                Texts::ProductTitle);
    });

    // Right-click on the frame, outside the boxes: cards in from and out to vCard files.
    m_cards = std::make_unique<DatabaseCardArchive>([this]() -> ::Database* {
        // Not while a new card or typed text waits to be saved: showing the imported cards
        // would drop it.
        const ::Recordset* records = m_data->Recordset();
        if (!records || records->isAdding() || m_data->isDirty())
            return nullptr;
        return m_data->database();
    });
    auto* vcard = new VCardMenu(this, m_platform, *m_cards);
    connect(vcard, &VCardMenu::cardsImported, this, [this] {
        // The order in use stays; its first card is shown, as after "Ordina".
        try {
            m_data->Refresh();
        } catch (const DbError&) {
            beep();
            message(QStringLiteral("Nessun record corrente!"), MsgStyle::Critical, Texts::ProductTitle);
            return;
        }
        setCardButtons(true, false, true);
    });
}

AddressBookFrame::~AddressBookFrame() = default;

// --- helpers ------------------------------------------------------------------------------------

namespace {

// The hourglass for the whole program while it lasts.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

const QString NoCurrentRecord = QStringLiteral("Nessun record corrente!");

// Keys that type no character are not filtered, though some come with a control code as their
// text: Delete on X11 (U+007F) and the Ctrl shortcuts (Ctrl+A is U+0001). Tab moves the focus
// before a box sees it. Backspace counts as a character.
bool typesACharacter(const QKeyEvent& key)
{
    const QString text = key.text();
    if (text.isEmpty() || key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
        return false;
    if (text == QLatin1String("\b"))
        return true;
    if (key.key() == Qt::Key_Delete)
        return false;
    const bool control = std::all_of(text.cbegin(), text.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    return !(control && (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)));
}

bool isPartsFailure(const DbError& e)
{
    return e.number() == DbErrorNumber::NoCurrentRecord || e.number() == DbErrorNumber::UpdateWithoutAddNew;
}

} // namespace

QString AddressBookFrame::caption() const
{
    return window()->windowTitle();
}

int AddressBookFrame::message(const QString& text, int style, const QString& title)
{
    return m_platform.dialogs->messageBox(window(), text, style, title);
}

void AddressBookFrame::beep()
{
    if (m_platform.beeper)
        m_platform.beeper->beep();
}

void AddressBookFrame::setCardButtons(bool nuova, bool salva, bool cancella)
{
    m_nuova->setEnabled(nuova);
    m_salva->setEnabled(salva);
    m_cancella->setEnabled(cancella);
}

void AddressBookFrame::clearBoxes()
{
    for (int i = 0; i < CardField::Count; ++i) {
        if (auto* line = qobject_cast<QLineEdit*>(m_boxes[i]))
            line->clear();
        else if (auto* notes = qobject_cast<QPlainTextEdit*>(m_boxes[i]))
            notes->clear();
    }
}

// --- the archive ------------------------------------------------------------------------------

void AddressBookFrame::sscCreaArc_Click()
{
    const QString& file = ArchiveSchema::FileName;
    if (QFileInfo::exists(file)) {
        const int answer = message(
            file + QStringLiteral(" esiste già") + QChar(13)
                + QStringLiteral("Eliminarlo per ricrearlo ? ... Attenzione i vecchi dati saranno persi!"),
            MsgStyle::YesNoQuestion, caption());
        if (answer != MsgAnswer::Yes)
            return;
        if (!m_data->storeTyped())
            return;
        // Closing our own archive releases its lock; a lock held by another program means the
        // file is in use there, and it stays as it is.
        bool removed = false;
        try {
            m_data->setDatabaseName(QString());
            m_data->Refresh();
            removed = !DBEngine::isHeldElsewhere(file) && DBEngine::removeDatabaseFiles(file);
        } catch (const DbError&) {
            removed = false;
        }
        if (!removed) {
            beep();
            message(QStringLiteral("Impossibile creare archivio !"), MsgStyle::Critical, Texts::ProductTitle);
            return;
        }
    }

    WaitCursor wait;
    DbError error(0, {});
    std::unique_ptr<Database> db = DBEngine::CreateDatabase(file, DBEngine::GeneralLocale, &error);
    if (!db) {
        wait.restore();
        message(QStringLiteral("Impossibile creare il database !"), MsgStyle::Ok, caption());
        return;
    }
    try {
        db->TableDefs.Append(ArchiveSchema::nomi());
        db->Close();
    } catch (const DbError& e) {
        // A file without its table is no archive: it goes, and the user is told.
        db->Close();
        DBEngine::removeDatabaseFiles(file);
        wait.restore();
        beep();
        message(QStringLiteral("Impossibile definire la tabella dell'archivio ! Il file non è stato creato.\n%1")
                    .arg(e.text()),
                MsgStyle::Critical, caption());
        return;
    }
    wait.restore();
    message(QStringLiteral("Creazione archivio ultimata !"), MsgStyle::Exclamation, caption());
    clearBoxes();
}

void AddressBookFrame::cmdCaricaDb_Click()
{
    // A card whose typed text cannot be stored stays as it is; the store said why.
    if (!m_data->storeTyped())
        return;
    QString damage;
    try {
        m_data->setReadOnly(false);
        m_data->setDatabaseName(ArchiveSchema::FileName);
        // The order is applied below; the old one would only be read in vain.
        m_data->setRecordSource(QString());
        m_data->Refresh();
        // A damaged file is only read: writing into it could lose what is still there. It is
        // opened again read-only, until the user puts a sound copy in its place.
        damage = m_data->database()->damage();
        if (!damage.isEmpty()) {
            m_data->setReadOnly(true);
            m_data->setDatabaseName(ArchiveSchema::FileName);
            m_data->Refresh();
        }
        const TableDef nomi = m_data->database()->TableDefs(ArchiveSchema::Table);
        checkFields(nomi);
        if (damage.isEmpty())
            convertEarlierArchive();
        for (int i = 0; i < CardField::Count; ++i) {
            const ::Field& f = nomi.Fields.at(i);
            if (!CardField::isNotes(i) && f.Type == FieldType::Text)
                FieldLimit::of(static_cast<QLineEdit*>(m_boxes[i]))->setMaximum(f.Size);
        }
        m_order->clear();
        for (int position : ArchiveSchema::OrderFields)
            m_order->addItem(nomi.Fields.at(position).Name);
        m_order->setCurrentIndex(0);
    } catch (const DbError& e) {
        reportLoadFailure(e);
        return;
    }
    cmdOrdina_Click();
    if (damage.isEmpty()) {
        message(QStringLiteral("Archivio caricato !"), MsgStyle::Exclamation, caption());
    } else {
        beep();
        message(QStringLiteral("L'archivio %1 è danneggiato ! È stato aperto in sola lettura: le schede che si "
                               "possono leggere si consultano, ma nulla viene modificato. Sostituirlo con una copia "
                               "integra e ricaricarlo.\n%2")
                    .arg(ArchiveSchema::FileName, damage),
                MsgStyle::Critical, Texts::ProductTitle);
    }
    m_cancella->setEnabled(true);
}

// The boxes are bound by the fields' names: a table Nomi with other fields is no archive.
void AddressBookFrame::checkFields(const TableDef& nomi)
{
    for (int i = 0; i < CardField::Count; ++i) {
        if (i >= nomi.Fields.size() || nomi.Fields.at(i).Name.compare(CardField::name(i), Qt::CaseInsensitive) != 0)
            throw DbError(DbErrorNumber::BadDefinition,
                          QStringLiteral("Il file %1 non è un archivio della rubrica: la tabella Nomi non ha il campo "
                                         "\"%2\" al posto %3 !")
                              .arg(ArchiveSchema::FileName, CardField::name(i))
                              .arg(i + 1));
    }
}

// An archive of an earlier build names the program's own order in its table, which other
// tools cannot read; it is rewritten once. If that fails, or the file cannot be written, the
// archive is still used as it is and the user is told why. A damaged one is never rewritten.
void AddressBookFrame::convertEarlierArchive()
{
    try {
        m_data->database()->dropOwnCollation();
    } catch (const DbError& e) {
        beep();
        message(QStringLiteral("Impossibile aggiornare il formato dell'archivio %1: resta com'era e si usa come "
                               "prima, ma altri programmi non lo possono leggere.\n%2")
                    .arg(ArchiveSchema::FileName, e.text()),
                MsgStyle::Exclamation, Texts::ProductTitle);
    }
}

void AddressBookFrame::reportLoadFailure(const DbError& e)
{
    beep();
    if (e.number() == DbErrorNumber::FileNotFound) {
        message(QStringLiteral("Archivio non trovato ! Crearlo con l'apposito pulsante"), MsgStyle::Critical,
                Texts::ProductTitle);
        return;
    }
    // A file that cannot be used is not kept open (nor locked) behind the user's back.
    try {
        m_data->setDatabaseName(QString());
        m_data->Refresh();
    } catch (const DbError&) {
    }
    QString text;
    switch (e.number()) {
    case DbErrorNumber::FileLocked:
        text = QStringLiteral("L'archivio %1 è in uso da un altro programma ! Chiuderlo e riprovare.");
        break;
    case DbErrorNumber::BadDefinition: message(e.text(), MsgStyle::Critical, Texts::ProductTitle); return;
    case DbErrorNumber::NotADatabase:
    case DbErrorNumber::TableNotFound:
        text = QStringLiteral("Il file %1 non è un archivio della rubrica o è danneggiato !");
        break;
    default: text = QStringLiteral("Impossibile aprire l'archivio %1 !\n") + e.text(); break;
    }
    message(text.arg(ArchiveSchema::FileName), MsgStyle::Critical, Texts::ProductTitle);
}

void AddressBookFrame::cmdOrdina_Click()
{
    if (!m_data->storeTyped())
        return;
    try {
        m_data->setRecordSource(QStringLiteral("SELECT * FROM [Nomi] ORDER BY ")
                                + DBEngine::collated(m_order->currentText()));
        m_data->Refresh();
    } catch (const DbError&) {
        beep();
        message(NoCurrentRecord, MsgStyle::Critical, Texts::ProductTitle);
        return;
    }
    setCardButtons(true, false, true);
}

void AddressBookFrame::dbNomi_Validate(int, int)
{
    // A keyboard user browsing with the record arrows keeps the focus on the arrow pressed, to press
    // it again; a click on an arrow, which takes no focus, sends it to the first box.
    const QWidget* focus = QApplication::focusWidget();
    const bool onArrow = focus && m_data->isAncestorOf(focus);
    if (m_boxes[0]->isVisible() && !onArrow)
        m_boxes[0]->setFocus();
    setCardButtons(true, false, true);
}

// --- cards --------------------------------------------------------------------------------------

void AddressBookFrame::cmdNuovaScheda_Click()
{
    try {
        if (!m_data->AddNew())
            return; // the card shown could not be stored; that was said
    } catch (const DbError&) {
        beep();
        message(QStringLiteral("Nessun record corrente! Provare a caricare il database."), MsgStyle::Critical,
                Texts::ProductTitle);
        return;
    }
    m_boxes[0]->setFocus();
    setCardButtons(false, true, false);
}

void AddressBookFrame::cmdSalvaScheda_Click()
{
    if (!static_cast<QLineEdit*>(m_boxes[0])->text().isEmpty()) {
        const bool states[] = {m_nuova->isEnabled(), m_salva->isEnabled(), m_cancella->isEnabled()};
        try {
            m_data->UpdateRecord();
            m_data->Refresh();
        } catch (const DbError& e) {
            // The notification ran before the save failed; the card is still pending.
            setCardButtons(states[0], states[1], states[2]);
            beep();
            // The card stays in the boxes; a save that did not happen is never passed over.
            message(isPartsFailure(e)
                        ? NoCurrentRecord
                        : QStringLiteral("Impossibile salvare la scheda ! I dati non sono stati registrati.\n%1")
                              .arg(e.text()),
                    MsgStyle::Critical, Texts::ProductTitle);
            return;
        }
        setCardButtons(true, false, true);
        return;
    }
    if (message(QStringLiteral("Inserire un nome !"), MsgStyle::OkCancelExclamation, Texts::ProductTitle)
        == MsgAnswer::Ok) {
        m_boxes[0]->setFocus();
        return;
    }
    try {
        m_data->CancelUpdate();
    } catch (const DbError&) {
        beep();
        message(NoCurrentRecord, MsgStyle::Critical, Texts::ProductTitle);
        return;
    }
    setCardButtons(true, false, true);
}

void AddressBookFrame::cmdCancellaScheda_Click()
{
    beep();
    if (message(QStringLiteral("Si vuole veramente eliminare la scheda corrente ?"), MsgStyle::YesNoQuestion,
                Texts::ProductTitle)
        != MsgAnswer::Yes)
        return;
    try {
        m_data->Delete();
        m_data->Refresh();
    } catch (const DbError& e) {
        beep();
        message(isPartsFailure(e) ? NoCurrentRecord : QStringLiteral("Impossibile eliminare la scheda !\n") + e.text(),
                MsgStyle::Critical, Texts::ProductTitle);
        return;
    }
    m_nuova->setEnabled(true);
    m_salva->setEnabled(false);
}

void AddressBookFrame::CercaRecord()
{
    QString text;
    if (!m_platform.dialogs->inputBox(window(), QStringLiteral("Inserire la stringa di ricerca."), Texts::ProductTitle,
                                      text)
        || text.isEmpty())
        return;
    try {
        const qint64 start = m_data->Bookmark();
        const QString field = m_order->currentText();
        bool searchable = false;
        for (int position : ArchiveSchema::OrderFields)
            searchable = searchable || CardField::name(position) == field;
        if (!searchable)
            return;
        // The text goes to the engine as a value; only a field name of the table is SQL.
        // Compared in the archive's order, as the cards are sorted.
        const DataControl::Found found = m_data->FindFirst(DBEngine::collated(field) + QStringLiteral(" >= ?"), {text});
        if (found == DataControl::Found::No) {
            m_data->setBookmark(start);
            message(QStringLiteral("Nessuna scheda trovata !"), MsgStyle::Exclamation, Texts::ProductTitle);
        }
    } catch (const DbError&) {
        beep();
        message(NoCurrentRecord, MsgStyle::Critical, Texts::ProductTitle);
    }
}

// --- telephone ----------------------------------------------------------------------------------

int AddressBookFrame::txtCampo_KeyPress(int index, int keyAscii)
{
    if (index != CardField::Telefono)
        return keyAscii;
    if (Telephone::keyAllowed(keyAscii))
        return keyAscii;
    beep();
    return 0;
}

bool AddressBookFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (typesACharacter(*key)) {
            for (int i = 0; i < CardField::Count; ++i) {
                if (watched == m_boxes[i]) {
                    const QString typed = key->text();
                    for (QChar c : typed)
                        if (txtCampo_KeyPress(i, c.unicode()) == 0)
                            return true;
                    break;
                }
            }
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void AddressBookFrame::sscShowTel_Click()
{
    if (m_dialling)
        return;
    const QString number = static_cast<QLineEdit*>(m_boxes[CardField::Telefono])->text();
    const QString digits = Telephone::dialDigits(number);
    if (digits.isEmpty()) {
        message(QStringLiteral("La scheda corrente non ha un numero di telefono da comporre."), MsgStyle::Exclamation,
                Texts::ProductTitle);
        return;
    }
    m_dialling = true;
    const QStringList ports = m_platform.modem ? m_platform.modem->ports() : QStringList();
    QString port;
    if (ports.size() == 1) {
        port = ports.first();
    } else if (ports.size() > 1) {
        QString prompt = QStringLiteral("Sono presenti più modem:");
        for (int i = 0; i < ports.size(); ++i)
            prompt += QStringLiteral("\n%1) %2").arg(i + 1).arg(ports.at(i));
        prompt += QStringLiteral("\nScrivere il numero del modem da usare.");
        QString answer = QStringLiteral("1");
        if (!m_platform.dialogs->inputBox(window(), prompt, Texts::ProductTitle, answer)) {
            m_dialling = false;
            return;
        }
        bool ok = false;
        const int chosen = answer.trimmed().toInt(&ok);
        if (!ok || chosen < 1 || chosen > ports.size()) {
            message(QStringLiteral("Nessun modem scelto."), MsgStyle::Exclamation, Texts::ProductTitle);
            m_dialling = false;
            return;
        }
        port = ports.at(chosen - 1);
    }

    if (port.isEmpty()) {
        if (message(QStringLiteral("Nessun modem trovato.\n")
                        + QStringLiteral("Passare il numero %1 al programma del telefono del sistema ?").arg(number),
                    MsgStyle::YesNoQuestion, Texts::ProductTitle)
                == MsgAnswer::Yes
            && !(m_platform.telephone && m_platform.telephone->call(Telephone::linkNumber(number))))
            message(QStringLiteral("Nessun programma del sistema compone i numeri di telefono."), MsgStyle::Critical,
                    Texts::ProductTitle);
        m_dialling = false;
        return;
    }

    QString error;
    if (!m_platform.modem->dial(port, digits, error)) {
        beep();
        message(QStringLiteral("Impossibile comporre il numero !\n") + error, MsgStyle::Critical, Texts::ProductTitle);
        m_dialling = false;
        return;
    }
    message(QStringLiteral("Composizione del numero %1 in corso.\n").arg(number)
                + QStringLiteral("Sollevare il ricevitore, poi premere OK per liberare il modem."),
            MsgStyle::Exclamation, Texts::ProductTitle);
    m_platform.modem->hangUp();
    m_dialling = false;
}
