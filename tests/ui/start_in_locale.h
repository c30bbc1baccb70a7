#pragma once

#include <QtGlobal>

#include "text/translation.h"
#include "text/user_languages.h"
#include "ui/qt_translations.h"

// Starts the window's language as main() does, from LANG alone.
inline void startIn(const char* locale)
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("LANG", locale);
    sorvane::text::chooseLanguage(sorvane::text::userLanguages());
    sorvane::ui::useWindowLanguageInQt();
}
