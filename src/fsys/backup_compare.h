#pragma once

// Whether a file is a run's backup of another, told from their bytes read in
// order: the same on every platform, whatever reads them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sorvane::fsys {

// Reads the next bytes of one file into `buffer`: `count` of them, fewer only
// at its end (0 there), or -1 when the read fails.
using ReadFully = std::function<std::int64_t(char* buffer, std::size_t count)>;

// Whether both give the same bytes from here to their ends.
bool restIsEqual(const ReadFully& first, const ReadFully& second);

// Whether `longer` gives `prefix` over its first `extra` bytes (a whole
// number of times) and then exactly the bytes of `shorter`.
bool prefixesThenRest(const ReadFully& longer, const ReadFully& shorter, std::uint64_t extra,
                      const std::string& prefix);

// Whether `marked` begins with a UTF-16 or UTF-32 mark and then holds text
// in that form whose UTF-8 is exactly the bytes of `plain`.
bool convertsToRest(const ReadFully& marked, const ReadFully& plain);

} // namespace sorvane::fsys
