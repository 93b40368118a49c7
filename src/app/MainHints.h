#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The hints of the main window's controls, by control name.
namespace MainHints {
QHash<QString, QString> table();
// The main window's controls over which the hint line keeps its text.
QStringList silentControls();
} // namespace MainHints
