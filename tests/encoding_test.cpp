#include "run/encoding.h"
#include "run/error_display.h"

#include <gtest/gtest.h>

using namespace sorvane::text;

TEST(Cp1251, EncodesTheReportTexts)
{
    EXPECT_EQ(toCp1251("Найдено 3 файлов"), "\xCD\xE0\xE9\xE4\xE5\xED\xEE 3 \xF4\xE0\xE9\xEB\xEE\xE2");
    EXPECT_EQ(toCp1251("Ёё№"), "\xA8\xB8\xB9");
    EXPECT_EQ(toCp1251("-------------------"), "-------------------");
}

TEST(Cp1251, ReplacesWhatItCannotEncode)
{
    EXPECT_EQ(toCp1251("日"), "?");
    EXPECT_EQ(toCp1251("a\xFF"
                       "b"),
              "a?b");
    EXPECT_EQ(toCp1251("\xC0\x80"), "??"); // overlong NUL
}

TEST(Displayable, KeepsValidUtf8AndMarksInvalidBytes)
{
    EXPECT_EQ(toDisplayable("путь/файл.php"), "путь/файл.php");
    EXPECT_EQ(toDisplayable("a\xE9"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(toDisplayable("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // a surrogate
}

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
