#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The encodings a vCard value comes in: character sets, quoted-printable, and the backslash
// escapes of text values.
namespace VCardText {

// Bytes in the named character set; without one (or with one we do not know), UTF-8 when the
// bytes are valid UTF-8, otherwise Windows-1252, which is what older mail programs wrote.
QString decode(QByteArrayView bytes, QByteArray charset);

QByteArray fromQuotedPrintable(QByteArrayView in);

// Splits a structured value at the semicolons that are not escaped (when `structured`) and
// resolves the escapes of each component.
QStringList components(const QString& text, bool structured);

} // namespace VCardText
