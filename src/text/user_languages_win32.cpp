/*
 * Turns the Windows UI language into a list of one locale name, or an empty list when the lookup
 * fails.
 */
#include "text/user_languages.h"
#include "base/win32_api.h"

namespace sorvane::text {

std::vector<std::string> userLanguages()
{
    // "en-US" for the UI language English (United States).
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID lcid = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (::LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) == 0)
        return {};
    std::string locale;
    // Only the hyphen is replaced: "en-US" becomes "en_US".
    for (const wchar_t* c = name; *c; ++c)
        locale += *c == L'-' ? '_' : static_cast<char>(*c & 0x7F);
    return {locale};
}

} // namespace sorvane::text
