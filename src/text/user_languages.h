#pragma once

// The languages the user wants programs to speak, most wanted first, as locale
// names without their codeset: "en_US", "ru", "sr@latin". An empty list means
// the C (or POSIX) locale, where a program speaks its source texts.

#include <string>
#include <vector>

namespace sorvane::text {

// On POSIX: the rule that GNU gettext applies to LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG (below). On Windows: the user's UI language.
std::vector<std::string> userLanguages();

// The POSIX rule, from the variables' values (nullptr where one is unset).
// The locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG; when it is
// C or POSIX (or none is set) the list is empty, whatever LANGUAGE says.
// Otherwise LANGUAGE, a list separated by ":", when it names any language;
// else the locale, unless it is C.<codeset> (then the list is empty too).
// The locale need not be installed.
std::vector<std::string> languagesFromLocaleVariables(const char* language, const char* lcAll,
                                                      const char* lcMessages, const char* lang);

} // namespace sorvane::text
