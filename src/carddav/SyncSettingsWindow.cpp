/*
 * A dialog that takes a server address, a user and a password, and lets the user pick one address
 * book from those the server reports. "Cerca rubriche" creates a CardDavClient and calls discover;
 * while m_client is set the window counts as searching, the fields and the combo are disabled, and
 * the same button becomes the cancel control. The discover callback clears m_client, frees the
 * client, fills the combo with each book's name and URL, and writes the URL actually used back
 * into the server field. OK is enabled only while no search runs and the combo holds at least one
 * book.
 */
#include "carddav/SyncSettingsWindow.h"

#include "carddav/CardDavClient.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SyncSettingsWindow::SyncSettingsWindow(QWidget* parent)
    : QDialog(parent)
    , m_server(new QLineEdit(this))
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_find(new QPushButton(QStringLiteral("Cerca rubriche"), this))
    , m_books(new QComboBox(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("frmSincronizzazione"));
    setWindowTitle(QStringLiteral("Impostazioni di sincronizzazione"));
    m_server->setObjectName(QStringLiteral("txtServer"));
    m_server->setPlaceholderText(QStringLiteral("https://server.esempio.it/"));
    m_user->setObjectName(QStringLiteral("txtUtente"));
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_find->setObjectName(QStringLiteral("cmdCercaRubriche"));
    m_books->setObjectName(QStringLiteral("cboRubrica"));
    m_status->setObjectName(QStringLiteral("lblStato"));
    m_status->setWordWrap(true);
    // Wide enough to show a server's whole address as servers give it (a cloud's
    // "https://cloud.esempio.it/remote.php/dav"), not only its first 17 characters.
    m_server->setMinimumWidth(m_server->fontMetrics().horizontalAdvance(QString(44, u'x')));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Indirizzo del server:"), m_server);
    form->addRow(QStringLiteral("Nome utente:"), m_user);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QString(), m_find);
    form->addRow(QStringLiteral("Rubrica:"), m_books);
    auto* buttons = new QDialogButtonBox(this);
    // m_ok is assigned only here, and every updateButtons call dereferences it, including the
    // textEdited handlers and the last constructor line, so none of them may run before this
    // point.
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cmdAnnulla"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_find, &QPushButton::clicked, this, &SyncSettingsWindow::findBooks);
    // A book found for other values is no longer known to be right.
    for (QLineEdit* e : {m_server, m_user, m_password})
        connect(e, &QLineEdit::textEdited, this, [this] {
            // Emptying the combo makes book() return an empty string and, through updateButtons,
            // turns OK off until a new search fills it again.
            m_books->clear();
            updateButtons();
        });
    updateButtons();
}

void SyncSettingsWindow::setValues(const QString& server, const QString& user, const QString& password,
                                   const QString& book)
{
    // setText does not emit textEdited, so loading saved values here does not trigger the handlers
    // that clear the combo.
    m_server->setText(server);
    m_user->setText(user);
    m_password->setText(password);
    m_books->clear();
    if (!book.isEmpty())
        m_books->addItem(QUrl(book).path(), book);
    updateButtons();
}

QString SyncSettingsWindow::server() const
{
    return m_server->text().trimmed();
}
QString SyncSettingsWindow::user() const
{
    return m_user->text().trimmed();
}
QString SyncSettingsWindow::password() const
{
    // Unlike server and user, the password is not trimmed: leading or trailing spaces are kept as
    // typed.
    return m_password->text();
}
QString SyncSettingsWindow::book() const
{
    return m_books->currentData().toString();
}

void SyncSettingsWindow::updateButtons()
{
    m_ok->setEnabled(m_books->count() > 0 && !searching());
}

void SyncSettingsWindow::setSearching(bool on)
{
    // m_find is left enabled because during a search it is the only way to cancel it.
    for (QWidget* w : std::initializer_list<QWidget*>{m_server, m_user, m_password, m_books})
        w->setEnabled(!on);
    m_find->setText(on ? QStringLiteral("Annulla ricerca") : QStringLiteral("Cerca rubriche"));
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    updateButtons();
}

void SyncSettingsWindow::stopSearch()
{
    // m_client stays set until that answer arrives, so searching() remains true and OK stays off
    // in the meantime.
    if (m_client)
        m_client->cancel(); // its answer, "Annullato.", comes through the event loop
}

void SyncSettingsWindow::reject()
{
    stopSearch();
    QDialog::reject();
}

void SyncSettingsWindow::findBooks()
{
    if (searching()) {
        stopSearch();
        return;
    }
    m_books->clear();
    QUrl url = QUrl::fromUserInput(server());
    if (!server().contains(QLatin1String("://")) && !url.isEmpty())
        url.setScheme(QStringLiteral("https"));
    QString why;
    // A refused address shows the reason and creates no client; the combo was already emptied
    // above, so OK goes off.
    if (!CardDavClient::isAllowed(url, &why)) {
        m_status->setText(why);
        updateButtons();
        return;
    }
    m_status->setText(QStringLiteral("Ricerca delle rubriche sul server..."));
    auto* client = new CardDavClient(url, user(), password(), this);
    // m_client must be set before setSearching(true), because updateButtons reads searching() to
    // keep OK disabled.
    m_client = client;
    setSearching(true);
    client->discover([this, client, url](bool ok, const QList<CardDavClient::AddressBook>& books) {
        m_client = nullptr;
        // deleteLater defers freeing until control returns to the event loop, so the client is not
        // destroyed while the callback it was given is still running.
        client->deleteLater();
        setSearching(false);
        // A cancelled search is reported as cancelled, whatever ok says.
        if (client->cancelled()) {
            m_status->setText(QStringLiteral("Ricerca annullata."));
        } else if (!ok) {
            m_status->setText(client->errorString());
        } else {
            for (const CardDavClient::AddressBook& b : books)
                m_books->addItem(b.name, b.url.toString());
            // With no books the text reads "Trovate 0 rubriche", and OK stays off because the
            // combo is empty.
            m_status->setText(books.size() == 1
                                  ? QStringLiteral("Trovata una rubrica.")
                                  : QStringLiteral("Trovate %1 rubriche: sceglierne una.").arg(books.size()));
            // This puts the completed URL in the field, such as the added https; setText emits no
            // textEdited, so the books just found are kept.
            m_server->setText(url.toString());
        }
        updateButtons();
    });
}
