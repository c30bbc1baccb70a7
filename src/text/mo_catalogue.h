#pragma once

// A compiled gettext catalogue (.mo, as msgfmt writes it) read from bytes in
// memory: the catalogues are built into the program, so the same code serves
// Linux and Windows and no installed locale is needed.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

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
    const char* find(std::string_view source) const;

    bool empty() const { return translations_.empty(); }

private:
    std::unordered_map<std::string_view, const char*> translations_;
};

} // namespace sorvane::text
