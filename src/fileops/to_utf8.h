#pragma once

#include <cstdint>
#include <string>

#include "base/utf_forms.h"
#include "fileops/remove_bom.h"

namespace sorvane::fileops {

// What became of a file converted to UTF-8 (convertToUtf8): a change as
// changeOpenFile tells it, and where the bytes after the mark are not text
// in the form it names, the first bad unit (the file is left as it is, and
// no backup of it is left).
struct ConversionDone : ChangeDone {
    base::UtfFault fault = base::UtfFault::none;
    std::uint64_t faultOffset = 0;
};

// Rewrites `file`, found to begin with the mark of `form`, as UTF-8 without
// a mark, through the same opening, backup, checks and atomic replace as a
// removal of the UTF-8 mark (changeOpenFile), in one pass over its bytes. A
// UTF-16 LE file that now begins with the UTF-32 LE mark is not changed.
ConversionDone convertToUtf8(const fsys::FileServices& services, const fsys::FileRef& file,
                             base::UtfForm form, const ChangeOptions& options);

} // namespace sorvane::fileops
