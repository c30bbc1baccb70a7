/*
 * Hands otherMarkOf the opening bytes of a file and checks which byte order mark it names, with
 * none for a cut mark, plain text and the UTF-8 mark.
 */
#include "fileops/other_marks.h"

#include <gtest/gtest.h>

using sorvane::fileops::OtherMark;
using sorvane::fileops::otherMarkOf;

TEST(OtherMarks, TheFirstBytesNameTheEncoding)
{
    using namespace std::string_literals;
    // The s suffix keeps zero bytes: a std::string built from the bare literal "\x00\x00\xFE"
    // would stop at its first zero.
    struct Case {
        std::string head;
        OtherMark mark;
    } cases[] = {
        {"\xFF\xFE\x00\x00"s, OtherMark::utf32le}, // not UTF-16 LE followed by U+0000
        {"\xFF\xFE<\x00"s, OtherMark::utf16le},
        {"\xFF\xFE"s, OtherMark::utf16le}, // a file of the mark alone
        {"\xFE\xFF\x00<"s, OtherMark::utf16be},
        {"\x00\x00\xFE\xFF"s, OtherMark::utf32be},
        {"\x00\x00\xFE"s, OtherMark::none}, // cut short
        {"\xEF\xBB\xBF<"s, OtherMark::none},
        {"\xFF"s, OtherMark::none},
        {""s, OtherMark::none},
        {"<?ph"s, OtherMark::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(otherMarkOf(c.head), c.mark) << ::testing::PrintToString(c.head);
}
