#pragma once

class QLocale;

// Qt's own texts (file dialogs, context menus, standard buttons) in the user's language.
namespace QtTranslations {
// Loads Qt's translation for the locale from Qt's translations folder and installs it on the
// application; false when Qt has none for that language (its texts then stay in English).
bool install(const QLocale& locale);
} // namespace QtTranslations
