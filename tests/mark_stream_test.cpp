// Copying a stream without its leading mark, whatever pieces the reads
// deliver it in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fileops/mark_stream.h"

namespace {

using sorvane::fileops::copyWithoutMark;

const std::string kMark = "\xEF\xBB\xBF";
const std::string kUtf16("\xFF\xFE<\0?\0", 6);

// A reader that hands out `pieces` one at a time (each read gives at most
// one piece, or what fits of it), then the end.
struct Pieces {
    std::vector<std::string> pieces;
    std::size_t next = 0;
    std::size_t offset = 0;
    std::size_t reads = 0;

    std::size_t operator()(char* buffer, std::size_t size)
    {
        ++reads;
        while (next < pieces.size() && offset == pieces[next].size()) {
            ++next;
            offset = 0;
        }
        if (next == pieces.size())
            return 0;
        const std::size_t n = std::min(size, pieces[next].size() - offset);
        std::memcpy(buffer, pieces[next].data() + offset, n);
        offset += n;
        return n;
    }
};

std::string copied(std::vector<std::string> pieces, bool dropMark, std::size_t bufferSize)
{
    Pieces read{std::move(pieces)};
    std::string out;
    EXPECT_TRUE(copyWithoutMark(
        std::ref(read),
        [&out](const char* bytes, std::size_t size) {
            EXPECT_NE(size, 0u);
            out.append(bytes, size);
            return true;
        },
        dropMark, bufferSize));
    return out;
}

TEST(MarkStream, DropsOnlyTheLeadingMarksWhateverPiecesTheyComeIn)
{
    struct Case {
        std::vector<std::string> pieces;
        std::string dropped; // the output with dropMark
    } cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"a"}, "a"},
        {{"ab"}, "ab"},
        {{"\xEF"}, "\xEF"}, // the end inside what began like a mark
        {{"\xEF", "\xBB"}, "\xEF\xBB"},
        {{kMark}, ""},
        {{"\xEF", "\xBB", "\xBF"}, ""},
        {{"\xEF", "\xBB", "\xBF", "x"}, "x"},
        {{"\xEF\xBB", "\xBF<?php"}, "<?php"},
        {{"\xEF", "\xBB\xBF<?php"}, "<?php"},
        {{"\xEF\xBB", "x"}, "\xEF\xBBx"},               // no mark after all
        {{"\xEF", "\xEF\xBB\xBF"}, "\xEF\xEF\xBB\xBF"}, // the stream's first byte decides
        {{kMark + kMark + "x"}, "x"},                   // a mark saved twice loses both
        {{kMark, "\xEF", "\xBB", "\xBF", "\xEF"}, "\xEF"},
        {{"x" + kMark}, "x" + kMark}, // not at the start
        {{kUtf16}, kUtf16},           // UTF-16's mark is not ours
        {{"\xFE\xFF"}, "\xFE\xFF"},
    };
    for (const Case& c : cases) {
        std::string whole;
        for (const std::string& piece : c.pieces)
            whole += piece;
        SCOPED_TRACE(testing::PrintToString(whole));
        for (std::size_t bufferSize : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{65536}}) {
            EXPECT_EQ(copied(c.pieces, true, bufferSize), c.dropped) << "buffer " << bufferSize;
            EXPECT_EQ(copied(c.pieces, false, bufferSize), whole) << "buffer " << bufferSize;
        }
        // Each byte in a read of its own.
        std::vector<std::string> bytes;
        for (char b : whole)
            bytes.emplace_back(1, b);
        EXPECT_EQ(copied(bytes, true, 65536), c.dropped);
    }
}

TEST(MarkStream, ALongStreamPassesThroughOneBuffer)
{
    std::string body(5 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 131 % 251);
    std::vector<std::string> pieces{kMark.substr(0, 1), kMark.substr(1) + body.substr(0, 100000),
                                    body.substr(100000)};
    EXPECT_EQ(copied(pieces, true, 4096), body);
}

TEST(MarkStream, AWriteThatFailsEndsTheCopy)
{
    Pieces read{{kMark + "abc", "def", "ghi"}};
    int writes = 0;
    EXPECT_FALSE(copyWithoutMark(
        std::ref(read),
        [&writes](const char*, std::size_t) {
            ++writes;
            return false;
        },
        true, 3));
    EXPECT_EQ(writes, 1);
    EXPECT_LT(read.reads, 3u) << "nothing more is read once the output failed";
}

} // namespace
