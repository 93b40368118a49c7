#pragma once

#include "cipher/TextCipher.h"

#include <QByteArray>
#include <QByteArrayView>

// A text as an encoded file holds it: the marker, the password's digest, a line end, the
// enciphered text.
inline QByteArray encodedForm(const QByteArray& plain, QByteArrayView password)
{
    QByteArray body = plain;
    TextCipher().Processo(body, password);
    return "[Secret]" + ImprontaPassword(password) + "\r\n" + body;
}
