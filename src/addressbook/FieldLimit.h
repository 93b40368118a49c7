#pragma once

#include <QValidator>

class QLineEdit;

// The size of a card's text field, in characters as Characters counts them, kept by its box:
// typed and pasted text is taken as far as it fits. A value the box is given that is already
// longer (a file written by another tool) is shown whole; it may be shortened but never grows.
// A size of 0 or less sets no limit, as for the notes.
class FieldLimit : public QValidator
{
    Q_OBJECT

public:
    // Gives the box a limit of its own, which follows the box's text.
    static FieldLimit* attach(QLineEdit* box, int maximum);
    // The box's limit; nullptr when it has none.
    static FieldLimit* of(const QLineEdit* box);
    // Puts a value into the box whole, whatever its length.
    static void show(QLineEdit* box, const QString& value);

    int maximum() const { return m_maximum; }
    void setMaximum(int maximum) { m_maximum = maximum; }

    State validate(QString& input, int& pos) const override;

private:
    FieldLimit(int maximum, QObject* parent);
    qsizetype bound() const;

    int m_maximum;
    qsizetype m_shownLength = 0; // characters of the value last put into the box
    QString m_accepted;          // the box's text before the change being validated
};
