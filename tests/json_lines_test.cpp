/*
 * Checks the exact output of the JSON helpers: base64 for raw bytes, and quoted, which returns the
 * literal with its quotes and reports through a flag whether the text stands for the bytes
 * exactly.
 */
#include "cli/json_lines.h"

#include <gtest/gtest.h>

namespace json = sorvane::cli::json;

TEST(JsonLines, Base64OfTheStandardsTestVectors)
{
    // Lengths cover each remainder by three: one byte over pads with "==", two with "=". The last
    // row needs '/' and bytes above 0x7F.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFF\xFE\xE9", "//7p"},
    };
    for (const auto& [bytes, encoded] : vectors)
        EXPECT_EQ(json::base64(bytes), encoded) << bytes;
}

TEST(JsonLines, QuotedEscapesWhatJsonNeedsAndBytesThatAreNotUtf8)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::string quoted;
        // False once a byte had to be spelled out: \xE9 reads back as four characters.
        bool exact;
    } cases[] = {
        {"plain/путь.php", "\"plain/путь.php\"", true},
        {"q\"b\\s", "\"q\\\"b\\\\s\"", true},
        {"a\nb\tc\r\x01\x1F\x7F"s, "\"a\\nb\\tc\\r\\u0001\\u001f\x7F\"", true},
        {"caf\xE9", "\"caf\\\\xe9\"", false},
        {"\xED\xA0\x80", "\"\\\\xed\\\\xa0\\\\x80\"", false}, // an encoded surrogate is not UTF-8
        {"\xD0", "\"\\\\xd0\"", false},                       // cut short
        // Line ends to some readers, escaped; format characters pass as they are.
        {"a\u2028b\u2029c\u0085d", "\"a\\u2028b\\u2029c\\u0085d\"", true},
        {"x\u202Ey\u200Bz", "\"x\u202Ey\u200Bz\"", true},
    };
    for (const Case& c : cases) {
        bool exact = true;
        EXPECT_EQ(json::quoted(c.bytes, exact), c.quoted);
        EXPECT_EQ(exact, c.exact) << c.quoted;
    }
}
