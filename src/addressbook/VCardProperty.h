#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One content line of a vCard, "group.NAME;param=value;...:value", split into its parts. The
// parts are kept as they were written, so that line() gives back the same line: a card read and
// re-written keeps every property and parameter it had. What the parameters mean (TYPE,
// ENCODING, CHARSET, PREF, VALUE, and vCard 2.1's bare values) is read once, when parsed.
struct VCardProperty
{
    struct Parameter
    {
        QByteArray name;       // as written
        QByteArray value;      // as written, quotes included
        bool hasValue = false; // vCard 2.1 writes some parameters as a bare value: TEL;WORK;VOICE
    };

    QByteArray group;    // as written, without its dot; empty when none
    QByteArray name;     // upper case
    QByteArray spelling; // the name as written, when read; line() writes it back
    QList<Parameter> parameters;
    QByteArray value; // raw bytes after the colon

    // Read from the parameters:
    QList<QByteArray> types; // upper case TYPE values, bare vCard 2.1 parameters included
    QByteArray encoding;     // upper case
    QByteArray charset;
    int pref = 101;   // lower is preferred; 101 = not marked
    bool uri = false; // VALUE=uri

    // False when the line has no colon outside double quotes.
    static bool parse(const QByteArray& line, VCardProperty& p);

    // The property's name without parsing the whole line (upper case, group removed), looked for
    // in the first 256 bytes only.
    static QByteArray nameOf(const QByteArray& line);

    // The content line again, unfolded and without line end.
    QByteArray line() const;

    // The value decoded (quoted-printable or base64, then its character set); escapes kept.
    QString text() const;
};
