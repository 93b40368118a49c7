/*
 * Finds Qt's translation file for a locale in Qt's translations folder and installs it on the
 * application object, which then owns the translator.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtTranslations {

bool install(const QLocale& locale)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt_<language>" pulls in the modules' files (qtbase_it.qm, qtmultimedia_it.qm...).
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Nothing was loaded, so the translator is freed and none is installed.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace QtTranslations
