#include "fileops/mark_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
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

bool copyToUtf8(const StreamRead& read, const StreamWrite& write, StreamConversion& found,
                std::size_t bufferSize)
{
    // The first four bytes (fewer at the end) tell the form.
    std::string head(4, '\0');
    std::size_t held = 0;
    while (held < head.size()) {
        const std::size_t got = read(&head[held], head.size() - held);
        if (got == 0)
            break;
        held += got;
    }
    head.resize(held);
    const std::optional<base::UtfForm> form = base::utfFormOf(head);
    if (!form) {
        // The bytes read go first, then the rest of the stream, to the copy
        // without the UTF-8 mark.
        std::size_t given = 0;
        const StreamRead again = [&](char* buffer, std::size_t size) {
            if (given == head.size())
                return read(buffer, size);
            const std::size_t part = std::min(size, head.size() - given);
            std::memcpy(buffer, head.data() + given, part);
            given += part;
            return part;
        };
        return copyWithoutMark(again, write, true, bufferSize);
    }
    found.converted = true;
    found.formName = base::utfFormName(*form);
    base::ToUtf8 converter(*form);
    std::string in = head.substr(base::utfFormMark(*form).size());
    std::string out;
    for (;;) {
        bool ended = false;
        if (in.empty()) {
            in.resize(bufferSize);
            in.resize(read(&in[0], in.size()));
            ended = in.empty();
        }
        out.clear();
        if (!(ended ? converter.finish() : converter.feed(in, out))) {
            found.fault = converter.fault();
            found.faultOffset = converter.faultOffset();
            return false;
        }
        in.clear();
        if (!out.empty() && !write(out.data(), out.size()))
            return false;
        if (ended)
            return true;
    }
}

} // namespace sorvane::fileops
