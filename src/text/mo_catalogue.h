#pragma once

// A compiled gettext catalogue (.mo, as msgfmt writes it) read from bytes in
// memory: the catalogues are built into the program, so the same code serves
// Linux and Windows and no installed locale is needed.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "text/plural_rule.h"

namespace sorvane::text {

class MoCatalogue {
public:
    MoCatalogue() = default;

    // Reads a catalogue of either byte order. Returns an empty catalogue when
    // the bytes are not a well-formed .mo file (a string that points outside
    // them, a missing terminating NUL); the bytes must outlive the catalogue.
    static MoCatalogue fromBytes(const unsigned char* data, std::size_t size);

    // The translation of `source`, or nullptr when the catalogue has none (an
    // untranslated or fuzzy entry is left out by msgfmt, an empty one here).
    // For an entry with plural forms, `source` is its singular and the answer
    // its first form.
    const char* find(std::string_view source) const;

    // The form of the entry whose singular is `singular` that the
    // catalogue's Plural-Forms rule gives for `n`; nullptr when the entry,
    // that form or the rule is missing.
    const char* findPlural(std::string_view singular, unsigned long n) const;

    bool empty() const { return translations_.empty(); }

private:
    // The translated forms, each ended by a NUL, one after the other.
    std::unordered_map<std::string_view, std::string_view> translations_;
    std::shared_ptr<const PluralRule> pluralRule_; // null when the header has none
};

} // namespace sorvane::text
