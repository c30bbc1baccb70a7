#include "fileops/mark_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fileops/remove_bom.h"

namespace sorvane::fileops {

bool copyWithoutMark(const StreamRead& read, const StreamWrite& write, bool dropMark, std::size_t bufferSize)
{
    std::vector<char> buffer(std::max(bufferSize, kMarkSize));
    std::size_t held = 0; // bytes at the front of the buffer not written yet
    // Until the first byte that cannot be part of a mark, marks are dropped
    // and the bytes of one that may not be whole yet are held back.
    while (dropMark) {
        const std::size_t got = read(buffer.data() + held, buffer.size() - held);
        if (got == 0)
            return held == 0 || write(buffer.data(), held); // EF or EF BB, and the end
        held += got;
        std::size_t start = 0;
        while (held - start >= kMarkSize && std::memcmp(buffer.data() + start, kMark, kMarkSize) == 0)
            start += kMarkSize;
        const std::size_t rest = held - start;
        if (rest >= kMarkSize || std::memcmp(buffer.data() + start, kMark, rest) != 0) {
            if (!write(buffer.data() + start, rest))
                return false;
            held = 0;
            break;
        }
        std::memmove(buffer.data(), buffer.data() + start, rest); // a mark's beginning, or nothing
        held = rest;
    }
    for (;;) {
        const std::size_t got = read(buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (!write(buffer.data(), got))
            return false;
    }
}

} // namespace sorvane::fileops
