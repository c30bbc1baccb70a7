#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

#include "fsys/posix/calls.h"

namespace sorvane::fsys::posix {

// Copies `from`, from the offset `skip` to its end, to the start of the empty
// file `to` and sets its size. Holes stay holes: only the parts that hold data
// are read, and blocks of zeros are not written but left as holes. `st` is
// what fstat said of `from`: a file whose blocks cover its size has no hole to
// look for and is read up to that size. Returns 0 or an errno value;
// `readFailed` (if given) is set when the error came from reading `from`
// rather than from writing `to`.
int copySparse(const PosixCalls& calls, int from, const struct stat& st, std::uint64_t skip, int to,
               const std::string& subject, bool* readFailed = nullptr);

// Whether the file `st` describes is read whole, at once: small, and with
// blocks that cover its size (no hole to look for). Its copies are then
// written from the bytes read (copyBytes) rather than read again.
bool readWhole(const struct stat& st);

// Writes `bytes` to the start of the empty file `to` and sets its size, as
// copySparse writes a file of these bytes that readWhole takes: blocks of
// zeros are left as holes. Returns 0 or an errno value.
int copyBytes(const PosixCalls& calls, std::string_view bytes, int to, const std::string& subject);

// Writes `bytes` at the offset `at` of the file `to`, which it moves on,
// leaving blocks of zeros as holes as copyBytes does; `end` gets the end of
// the last write, so that endAt can set the size once the last piece is
// written. Each returns 0 or an errno value.
int writePieceAt(const PosixCalls& calls, std::string_view bytes, int to, std::uint64_t& at,
                 std::uint64_t& end, const std::string& subject);
int endAt(const PosixCalls& calls, int to, std::uint64_t at, std::uint64_t end, const std::string& subject);

} // namespace sorvane::fsys::posix
