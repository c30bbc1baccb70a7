#include "text/translation.h"

#include "text/user_languages.h"
#include "text/builtin_catalogues.h"
#include "text/mo_catalogue.h"

namespace sorvane::text {

namespace {

struct Language {
    std::string name = kSourceLanguage;
    MoCatalogue catalogue;
};

// "sr_RS@latin" -> "sr_RS@latin", "sr@latin", "sr_RS", "sr".
std::vector<std::string> candidates(const std::string& locale)
{
    const std::size_t at = locale.find('@');
    const std::string base = locale.substr(0, at);
    const std::string modifier = at == std::string::npos ? std::string() : locale.substr(at);
    const std::string language = base.substr(0, base.find('_'));
    std::vector<std::string> names;
    for (const std::string& name : {base + modifier, language + modifier, base, language})
        if (!name.empty() && (names.empty() || names.back() != name))
            names.push_back(name);
    return names;
}

Language builtIn(const std::string& name)
{
    for (std::size_t i = 0; i < kBuiltInCatalogueCount; ++i) {
        const BuiltInCatalogue& catalogue = kBuiltInCatalogues[i];
        if (name == catalogue.language)
            return Language{name, MoCatalogue::fromBytes(catalogue.data, catalogue.size)};
    }
    return Language();
}

// The first language asked for that the program speaks; English for a user
// who asks only for languages it does not speak (more of them read English
// than Russian); the source texts for one who asks for none (the C locale).
Language pick(const std::vector<std::string>& languages)
{
    for (const std::string& locale : languages) {
        for (const std::string& name : candidates(locale)) {
            if (name == kSourceLanguage)
                return builtIn(kSourceLanguage);
            Language found = builtIn(name);
            if (found.name == name)
                return found;
        }
    }
    return builtIn(languages.empty() ? kSourceLanguage : kFallbackLanguage);
}

Language& inUse()
{
    static Language language = pick(userLanguages());
    return language;
}

} // namespace

std::string chooseLanguage(const std::vector<std::string>& languages)
{
    inUse() = pick(languages);
    return inUse().name;
}

std::string currentLanguage()
{
    return inUse().name;
}

const char* tr(const char* source)
{
    const char* translated = inUse().catalogue.find(source);
    return translated ? translated : source;
}

const char* trPlural(const char* singular, const char* plural, unsigned long n)
{
    const char* translated = inUse().catalogue.findPlural(singular, n);
    if (translated)
        return translated;
    return n == 1 ? singular : plural;
}

} // namespace sorvane::text
