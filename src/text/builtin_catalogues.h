#pragma once

// The catalogues of po/*.po, compiled by msgfmt and built into the program as
// data (cmake/catalogues.cmake writes the definitions).

#include <cstddef>

namespace sorvane::text {

struct BuiltInCatalogue {
    const char* language; // the .po file's name: "en", "pt_BR"
    const unsigned char* data;
    std::size_t size;
};

extern const BuiltInCatalogue kBuiltInCatalogues[];
extern const std::size_t kBuiltInCatalogueCount;

} // namespace sorvane::text
