#pragma once

#include <QDialog>
#include <QUrl>

class CardDavClient;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Impostazioni di sincronizzazione": the server, the user and the password, then the address
// book to sync, chosen among those the server lists.
class SyncSettingsWindow : public QDialog
{
    Q_OBJECT

public:
    explicit SyncSettingsWindow(QWidget* parent = nullptr);

    void setValues(const QString& server, const QString& user, const QString& password, const QString& book);
    QString server() const;
    QString user() const;
    QString password() const;
    QString book() const; // the address book's address, empty until one is chosen

    // The server's address books, found with the values given (done by "Cerca rubriche"). The
    // search goes on in the background; the same button, then "Annulla ricerca", stops it, and
    // so does the window's own Annulla.
    void findBooks();
    bool searching() const { return m_client != nullptr; }

    void reject() override;

private:
    void updateButtons();
    void setSearching(bool on);
    void stopSearch();

    QLineEdit* m_server;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QPushButton* m_find;
    QComboBox* m_books;
    QLabel* m_status;
    QPushButton* m_ok;
    CardDavClient* m_client = nullptr; // the search under way
};
