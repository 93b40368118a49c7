#pragma once

#include <QLibrary>
#include <QStringList>

// The entry point `symbol` of the module `fileName` (a part of the program loaded on first use),
// from the first of `folders` that holds one which has it; null when none does. A module found
// stays loaded for the rest of the run.
QFunctionPointer moduleEntry(const QStringList& folders, const char* fileName, const char* symbol);
