#pragma once

#include <QString>

// Texts that several windows show word for word.
namespace Texts {
// The product title: the main window's caption and the title of most message boxes.
inline const QString ProductTitle = QStringLiteral("Pravento 1.0");
// Said when a typed time or date cannot be read.
inline const QString InvalidFormat = QStringLiteral("Formato non valido, Riprovare !");
} // namespace Texts
