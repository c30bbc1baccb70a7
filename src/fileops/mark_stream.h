#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/utf_forms.h"

namespace sorvane::fileops {

// Where a stream's bytes come from: puts at most `size` bytes into `buffer`
// and answers how many; fewer than asked whenever that is all there is yet
// (a pipe may give one byte at a time), 0 at the end (or after a failure,
// which the reader keeps track of itself).
using StreamRead = std::function<std::size_t(char* buffer, std::size_t size)>;
// Where they go: writes all `size` bytes, or answers false, which ends the copy.
using StreamWrite = std::function<bool(const char* bytes, std::size_t size)>;

// Copies a stream from `read` to `write`. With `dropMark`, a mark at its very
// start is left out, together with every mark repeated right after it (as a
// rewrite of a file drops them); every other byte is passed on as it came,
// marks later in the stream included, and a stream that ends inside what
// began like a mark (EF, EF BB) keeps those bytes. Holds one buffer of
// `bufferSize` bytes (at least the mark's size), whatever the stream's length,
// and writes each read on as soon as it is known not to be part of a mark.
// Answers false when `write` did.
bool copyWithoutMark(const StreamRead& read, const StreamWrite& write, bool dropMark,
                     std::size_t bufferSize = 64 * 1024);

// What copyToUtf8 found: the stream's form, when it began with a UTF-16 or
// UTF-32 mark, and where its bytes stopped being text in that form.
struct StreamConversion {
    bool converted = false;
    const char* formName = "";
    base::UtfFault fault = base::UtfFault::none;
    std::uint64_t faultOffset = 0;
};
// copyWithoutMark, except that a stream that begins with the mark of UTF-16
// or UTF-32 is converted to UTF-8 without a mark, a buffer at a time. At the
// first bad unit the copy stops (false, with the fault in `found`): what was
// written before it is the start of the text, and the caller must tell that
// the rest is missing.
bool copyToUtf8(const StreamRead& read, const StreamWrite& write, StreamConversion& found,
                std::size_t bufferSize = 64 * 1024);

} // namespace sorvane::fileops
