/*
 * Pins the exact bytes that the text helpers return for report lines, on-screen messages and file
 * paths, mostly through tables of input and expected output. The two families treat what they
 * can't keep differently: toCp1251 and toDisplayable put a replacement in its place, while
 * shownPath and loggedPath spell out its bytes as \xNN, so the name can still be told. The last
 * test chains loggedPath into toCp1251, the order in which a path reaches the Windows-1251 log.
 */
#include "base/separator.h"
#include "text/encoding.h"
#include "text/texts.h"

#include <gtest/gtest.h>

using namespace sorvane::text;

TEST(Cp1251, EncodesTheReportTexts)
{
    EXPECT_EQ(toCp1251("Найдено 3 файлов"), "\xCD\xE0\xE9\xE4\xE5\xED\xEE 3 \xF4\xE0\xE9\xEB\xEE\xE2");
    // These three lie outside the code page's unbroken run from А to я (0xC0 to 0xFF), so a
    // conversion that only adds a fixed offset would miss them.
    EXPECT_EQ(toCp1251("Ёё№"), "\xA8\xB8\xB9");
    EXPECT_EQ(toCp1251("-------------------"), "-------------------");
}

TEST(Cp1251, ReplacesWhatItCannotEncode)
{
    // A valid character of three UTF-8 bytes gives one '?', not three: the count follows
    // characters as long as the input decodes.
    EXPECT_EQ(toCp1251("日"), "?");
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(toCp1251("a\xFF"
                       "b"),
              "a?b");
    EXPECT_EQ(toCp1251("\xC0\x80"), "??"); // overlong NUL
}

TEST(Displayable, KeepsValidUtf8AndMarksInvalidBytes)
{
    EXPECT_EQ(toDisplayable("путь/файл.php"), "путь/файл.php");
    // 0xE9 opens a three-byte sequence in UTF-8, but "b" can't continue it, so only the one byte
    // is replaced and "b" must survive.
    EXPECT_EQ(toDisplayable("a\xE9"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(toDisplayable("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // a surrogate
}

TEST(Displayable, ReplacesEachInvalidByteWhereverItStands)
{
    const std::string kReplacement = "\xEF\xBF\xBD";
    // Decoding picks up again at the very next byte: after a whole euro sign the stray \x80 gives
    // one replacement, and the Ж behind it is kept.
    struct Case {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"plain/ascii.php", "plain/ascii.php"},
        {"\xFF"
         "abc",
         kReplacement + "abc"},
        {"abc\xFF", "abc" + kReplacement},
        {"\xFF\xFE", kReplacement + kReplacement},
        {"ab\xE2\x82", "ab" + kReplacement + kReplacement}, // cut short at the end
        {"\xE2\x82\xAC\x80\xD0\x96", "\xE2\x82\xAC" + kReplacement + "\xD0\x96"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toDisplayable(c.bytes), c.shown) << c.bytes;
}

// The last byte decides: '-' (0x2D), ')' (0x29), '!' (0x21), the blank and '.' itself are not
// above 0x2E and get nothing. The Cyrillic я ends in 0x8F, which counts as above only when bytes
// are compared as unsigned. An empty message stays empty.
TEST(ErrorDisplay, AppendsAFullStopAfterBytesAboveIt)
{
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"Ошибка при обработке каталога: /srv/site", "Ошибка при обработке каталога: /srv/site."},
        {"Ошибка при обработке файла: a.", "Ошибка при обработке файла: a."},
        {"ends in blank ", "ends in blank "},
        {"ends in hyphen -", "ends in hyphen -"},
        {"ends in paren )", "ends in paren )"},
        {"ends in bang!", "ends in bang!"},
        {"ends in slash /", "ends in slash /."}, // '/' is 0x2F
        {"ends in digit 7", "ends in digit 7."},
        {"ends in backslash \\", "ends in backslash \\."},
        {"ends in Cyrillic я", "ends in Cyrillic я."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorDisplayText(c.message), c.shown);
}

TEST(ShownPath, EscapesWhatWouldBreakALineAndKeepsTheRest)
{
    // The row with a NUL gives its length, since a string built from the bare literal would stop
    // at the NUL.
    struct Case {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"/srv/сайт/index.php", "/srv/сайт/index.php"}, // valid UTF-8 stays
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"esc\x1b[2J", "esc\\x1b[2J"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"c1\xC2\x85", "c1\\xc2\\x85"},      // U+0085, a line break to some viewers
        {"caf\xE9", "caf\\xe9"},             // not UTF-8
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"}, // a surrogate
        {"日本", "日本"},
        // A backslash that is part of a name is doubled; on Windows it is the separator.
        {"back\\slash", sorvane::base::kSeparator == '\\' ? "back\\slash" : "back\\\\slash"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownPath(c.bytes), c.shown) << c.shown;
}

// Characters a terminal acts on without drawing them: each is escaped per UTF-8
// byte, on the screen and in the report log alike, while their neighbours in
// the code space stay as they are (the table's ends are where an off-by-one hides).
TEST(ShownPath, EscapesFormatCharactersAndLineSeparators)
{
    struct Case {
        // Names the row in a failure message, because most of these characters can't be seen in
        // the output.
        const char* what;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"right-to-left override", "invoice\u202Egnp.php", "invoice\\xe2\\x80\\xaegnp.php"},
        {"left-to-right embedding", "a\u202Ab", "a\\xe2\\x80\\xaab"},
        {"pop directional isolate", "a\u2069b", "a\\xe2\\x81\\xa9b"},
        {"right-to-left isolate", "a\u2067b", "a\\xe2\\x81\\xa7b"},
        {"left-to-right mark", "a\u200Eb", "a\\xe2\\x80\\x8eb"},
        {"Arabic letter mark", "a\u061Cb", "a\\xd8\\x9cb"},
        {"zero width space", "ind\u200Bex.php", "ind\\xe2\\x80\\x8bex.php"},
        {"word joiner", "a\u2060b", "a\\xe2\\x81\\xa0b"},
        {"invisible plus, last of its range", "a\u2064b", "a\\xe2\\x81\\xa4b"},
        {"nominal digit shapes, last of its range", "a\u206Fb", "a\\xe2\\x81\\xafb"},
        {"a mark inside a name", "a\uFEFFb", "a\\xef\\xbb\\xbfb"},
        {"soft hyphen", "a\u00ADb", "a\\xc2\\xadb"},
        {"Mongolian vowel separator", "a\u180Eb", "a\\xe1\\xa0\\x8eb"},
        {"interlinear annotation", "a\uFFF9b\uFFFB", "a\\xef\\xbf\\xb9b\\xef\\xbf\\xbb"},
        {"line separator", "a\u2028b", "a\\xe2\\x80\\xa8b"},
        {"paragraph separator", "a\u2029b", "a\\xe2\\x80\\xa9b"},
        {"Kaithi number sign, four bytes", "a\U000110BDb", "a\\xf0\\x91\\x82\\xbdb"},
        {"musical begin beam", "a\U0001D173b", "a\\xf0\\x9d\\x85\\xb3b"},
        {"language tag", "a\U000E0001b", "a\\xf3\\xa0\\x80\\x81b"},
        {"last tag character", "a\U000E007Fb", "a\\xf3\\xa0\\x81\\xbfb"},
        // Just outside the ranges: drawn characters stay.
        {"en dash before the zero width space", "a\u2013b", "a\u2013b"},
        {"ellipsis after the line separators", "a\u2026b", "a\u2026b"},
        {"narrow no-break space after the overrides", "a\u202Fb", "a\u202Fb"},
        {"unassigned U+2065 between two ranges", "a\u2065b", "a\u2065b"},
        {"replacement character after the annotations", "a\uFFFDb", "a\uFFFDb"},
        {"the soft hyphen's neighbours", "\u00AC\u00AE", "\u00AC\u00AE"},
        {"tag range's next code point", "a\U000E0080b", "a\U000E0080b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownPath(c.bytes), c.shown) << c.what;
        // The report log escapes them too, even the soft hyphen that Windows-1251 could hold.
        if (c.shown != c.bytes) {
            // Checked only for rows that are escaped on the screen: a neighbour such as U+2065
            // stays there but has no place in Windows-1251, so the log's form of it differs.
            EXPECT_EQ(loggedPath(c.bytes), c.shown) << c.what;
        }
    }
}

TEST(LoggedPath, EncodesEveryNameInWindows1251Whole)
{
    struct Case {
        std::string bytes;
        std::string logged; // in Windows-1251, as the report log holds it
    } cases[] = {
        {"/srv/сайт/Ёж.php", "/srv/\xF1\xE0\xE9\xF2/\xA8\xE6.php"},
        {"/srv/日本.php", "/srv/\\xe6\\x97\\xa5\\xe6\\x9c\\xac.php"}, // not in the code page
        {"a\nb", "a\\nb"},
        {"caf\xE9", "caf\\xe9"},
        {"what?.php", "what?.php"},
    };
    // Since loggedPath has already escaped what the code page lacks, toCp1251 finds nothing to
    // turn into '?', and the '?' of "what?.php" is the name's own.
    for (const Case& c : cases)
        EXPECT_EQ(toCp1251(loggedPath(c.bytes)), c.logged) << c.logged;
}
