/*
 * Compares files as streams read in step, chunk by chunk, so large ones are never held whole. Each
 * reader keeps its own position, so the order of reads matters: the checks that start with a
 * prefix or a mark consume it first, then compare what follows, directly or through a converter. A
 * failed read answers false, just as a difference does.
 */
#include "fsys/backup_compare.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/utf_forms.h"

namespace sorvane::fsys {

bool restIsEqual(const ReadFully& first, const ReadFully& second)
{
    constexpr std::size_t kChunk = 64 * 1024;
    std::vector<char> bufferFirst(kChunk);
    std::vector<char> bufferSecond(kChunk);
    for (;;) {
        const std::int64_t got = first(bufferFirst.data(), kChunk);
        if (got < 0 || second(bufferSecond.data(), kChunk) != got ||
            !std::equal(bufferFirst.begin(), bufferFirst.begin() + got, bufferSecond.begin()))
            return false;
        // Both counts are equal here, so zero means both files ended together: 70000 equal bytes
        // take rounds of 65536, 4464 and 0.
        if (got == 0)
            return true;
    }
}

bool prefixesThenRest(const ReadFully& longer, const ReadFully& shorter, std::uint64_t extra,
                      const std::string& prefix)
{
    // With a 3-byte prefix, an extra of 6 takes two rounds, while 7 is refused before anything is
    // read.
    if (prefix.empty() || extra == 0 || extra % prefix.size() != 0)
        return false;
    std::string head(prefix.size(), '\0');
    for (std::uint64_t done = 0; done < extra; done += prefix.size()) {
        if (longer(head.data(), head.size()) != static_cast<std::int64_t>(head.size()) || head != prefix)
            return false;
    }
    return restIsEqual(shorter, longer);
}

bool convertsToRest(const ReadFully& marked, const ReadFully& plain)
{
    constexpr std::size_t kChunk = 64 * 1024;
    std::string in(4, '\0');
    const std::int64_t got = marked(in.data(), in.size());
    if (got < 0)
        return false;
    in.resize(static_cast<std::size_t>(got));
    const std::optional<base::UtfForm> form = base::utfFormOf(in);
    if (!form)
        return false;
    // The four bytes read can reach past the mark: a two-byte mark leaves two bytes of text, which
    // must be converted before more is read.
    in.erase(0, base::utfFormMark(*form).size());
    base::ToUtf8 converter(*form);
    std::string out;
    std::string other;
    for (;;) {
        bool ended = false;
        if (in.empty()) {
            in.resize(kChunk);
            const std::int64_t more = marked(in.data(), in.size());
            if (more < 0)
                return false;
            in.resize(static_cast<std::size_t>(more));
            ended = in.empty();
        }
        out.clear();
        if (!(ended ? converter.finish() : converter.feed(in, out)))
            return false;
        in.clear();
        other.resize(out.size() + (ended ? 1 : 0)); // at the end: one byte more, which must not be there
        const std::int64_t read = plain(other.data(), other.size());
        if (read < 0 || static_cast<std::size_t>(read) != out.size() ||
            other.compare(0, out.size(), out) != 0)
            return false;
        if (ended)
            return true;
    }
}

} // namespace sorvane::fsys
