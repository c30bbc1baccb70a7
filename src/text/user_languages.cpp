/*
 * Turns the values of the locale variables into language names, most wanted first, without their
 * codesets; an empty list leads pick() to the source texts.
 */
#include "text/user_languages.h"

#include <algorithm>

namespace sorvane::text {

namespace {

bool isSet(const char* value)
{
    return value && *value;
}

// "en_US.UTF-8@euro" -> "en_US@euro".
std::string withoutCodeset(const std::string& name)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos)
        return name;
    const std::size_t at = name.find('@', dot);
    return name.substr(0, dot) + (at == std::string::npos ? std::string() : name.substr(at));
}

// The C locale proper: gettext then speaks the source texts whatever
// LANGUAGE says. C.UTF-8 is a locale of its own, where LANGUAGE counts.
bool isPlainC(const std::string& name)
{
    return name == "C" || name == "POSIX";
}

bool isCLocale(const std::string& name)
{
    return isPlainC(name) || name.rfind("C.", 0) == 0;
}

} // namespace

std::vector<std::string> languagesFromLocaleVariables(const char* language, const char* lcAll,
                                                      const char* lcMessages, const char* lang)
{
    // An empty value counts as unset. `lang` may still be null here, so isSet must come before
    // isPlainC, which builds a string from it.
    const char* locale = isSet(lcAll) ? lcAll : isSet(lcMessages) ? lcMessages : lang;
    if (!isSet(locale) || isPlainC(locale))
        return {};
    std::vector<std::string> languages;
    if (isSet(language)) {
        const std::string list = language;
        std::size_t start = 0;
        while (start <= list.size()) {
            // Without a further ":", the entry ends at list.size() and the next `start` ends the
            // loop; "de::fr" gives "de", "fr".
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (end > start)
                languages.push_back(withoutCodeset(list.substr(start, end - start)));
            start = end + 1;
        }
    }
    // Also reached when LANGUAGE holds only colons.
    if (languages.empty() && !isCLocale(locale))
        languages.push_back(withoutCodeset(locale));
    return languages;
}

} // namespace sorvane::text
