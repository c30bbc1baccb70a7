// Choosing the language and reading the compiled catalogues.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/user_languages.h"
#include "text/mo_catalogue.h"
#include "text/texts.h"
#include "text/translation.h"
#include "text/plural_rule.h"

using sorvane::text::MoCatalogue;

namespace {

using Strings = std::vector<std::string>;

// A .mo file as msgfmt lays it out (no hash table), in either byte order.
std::string moFile(const std::vector<std::pair<std::string, std::string>>& entries, bool bigEndian)
{
    std::string out;
    // Writes the low 32 bits of the value one byte at a time, so the result does not depend on the
    // host's byte order: 28 becomes 1C 00 00 00, or 00 00 00 1C when bigEndian is set.
    const auto word = [&out, bigEndian](std::size_t value) {
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>((value >> (bigEndian ? 8 * (3 - k) : 8 * k)) & 0xFF);
    };
    const std::size_t n = entries.size();
    // Offset of the first string. Each entry takes an 8-byte length and offset pair in both
    // tables, so three entries give 28 + 48 = 76.
    std::size_t at = 28 + 16 * n; // header, then the two tables, then the strings
    // The magic number goes through the same byte order as the other words, since that is how a
    // reader tells the two kinds of file apart.
    word(0x950412de);
    word(0);
    word(n);
    word(28);
    // The table of translations starts right after the originals' table, at 36 for a single entry.
    word(28 + 8 * n);
    word(0);
    word(0);
    // Gathered apart from the tables, because every table word has to be in the output before the
    // first string; its size so far gives the offset of the next string.
    std::string strings;
    // All the originals go first, then all the translations, which keeps each table in one piece.
    // Entries stay in the caller's order; nothing here sorts them.
    for (int side = 0; side < 2; ++side) {
        for (const auto& entry : entries) {
            const std::string& text = side == 0 ? entry.first : entry.second;
            // The length leaves out the closing NUL but counts any NUL inside the text, which is
            // how plural forms share one entry.
            word(text.size());
            word(at + strings.size());
            strings += text + '\0';
        }
    }
    return out + strings;
}

// The catalogue gets a pointer into the caller's string, so a temporary passed here serves only
// until the end of the full expression.
MoCatalogue read(const std::string& bytes)
{
    return MoCatalogue::fromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The chosen language is shared by the whole process. Resetting it to an empty list after each
// test puts the source texts back, so no test inherits the language of the one before.
struct Translation : ::testing::Test {
    void TearDown() override { sorvane::text::chooseLanguage({}); }
};

} // namespace

TEST(MoCatalogue, ReadsEitherByteOrderAndSkipsTheHeaderEntry)
{
    for (bool bigEndian : {false, true}) {
        // "Файл:" stands before "Отчет" although its bytes sort after it (D0 A4 against D0 9E), so
        // finding both shows that a lookup does not rely on sorted originals.
        const std::string bytes =
            moFile({{"", "Language: en\n"}, {"Файл:", "File:"}, {"Отчет", "Report"}}, bigEndian);
        const MoCatalogue catalogue = read(bytes);
        EXPECT_STREQ(catalogue.find("Файл:"), "File:");
        EXPECT_STREQ(catalogue.find("Отчет"), "Report");
        // The entry with the empty original holds the catalogue's header, which must never come
        // out as a translation.
        EXPECT_EQ(catalogue.find(""), nullptr);
        // A mere beginning of a stored text is no match: the key has to agree up to its end.
        EXPECT_EQ(catalogue.find("Файл"), nullptr);
    }
}

TEST(MoCatalogue, DamagedBytesGiveAnEmptyCatalogue)
{
    // This file is 60 bytes long: header up to 28, tables up to 44, then 10 bytes of original and
    // 6 of translation, NULs included. The cuts at 19, 40 and 58 below fall into those three
    // parts.
    const std::string good = moFile({{"Файл:", "File:"}}, false);
    std::string noNul = good;
    noNul.back() = 'x'; // the last string loses its terminating NUL
    std::string outside = good;
    // The translation's pair starts at 36, with its offset word at 40. Changing the low byte of
    // that little-endian word turns offset 54 into 127, past the 60 bytes.
    outside[28 + 12] = '\x7f'; // the translation's offset points past the end
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"cut inside the header", good.substr(0, 19)},
        {"cut inside the tables", good.substr(0, 40)},
        {"cut inside the strings", good.substr(0, good.size() - 2)},
        {"no terminating NUL", noNul},
        {"offset outside", outside},
        {"not a catalogue", std::string(64, 'x')},
    };
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(read(bytes).empty());
    }
    // The undamaged file has to load, or the checks above would pass for a reader that refuses
    // everything.
    EXPECT_FALSE(read(good).empty());
}

// The Plural-Forms rules of the catalogues people write: the form each count
// takes, and the headers that are no rule at all.
TEST(PluralRule, GivesTheFormOfEachCount)
{
    using sorvane::text::PluralRule;
    // Traced: 21 ends in 1 and 21%100 is not 11, so form 0; 111%100 is 11, so it falls through to
    // form 2; 12 ends in 2, but 12%100 is neither below 10 nor at least 20, so form 2 again.
    const std::string russian = "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
                                "(n%100<10 || n%100>=20) ? 1 : 2);";
    struct Case {
        std::string header;
        std::vector<std::pair<unsigned long, unsigned long>> forms; // count -> form
    } cases[] = {
        {russian,
         {{0, 2},
          {1, 0},
          {2, 1},
          {4, 1},
          {5, 2},
          {11, 2},
          {12, 2},
          {14, 2},
          {21, 0},
          {22, 1},
          {111, 2},
          {1001, 0}}},
        {" nplurals=2; plural=(n != 1);", {{0, 1}, {1, 0}, {2, 1}}},
        {"nplurals=2; plural=n>1;", {{0, 0}, {1, 0}, {2, 1}}},
        {"nplurals=1; plural=0;", {{0, 0}, {7, 0}}},
        {"nplurals=3; plural=n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2;",
         {{1, 0}, {3, 1}, {13, 2}, {22, 1}, {25, 2}}},
        {"nplurals=2; plural=!(n==1);", {{1, 0}, {2, 1}}},
        {"nplurals=2; plural=n*2-2 ? 1 : 0;", {{1, 0}, {3, 1}}},
        {"nplurals=2; plural=n/0+n%0+5;", {{1, 1}}}, // no division by zero; a form past the last is the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::shared_ptr<const PluralRule> rule = PluralRule::parse(c.header);
        // The rule is dereferenced below, so a null one has to end the test here instead of being
        // merely recorded.
        ASSERT_TRUE(rule);
        for (const auto& [count, form] : c.forms)
            EXPECT_EQ(rule->formFor(count), form) << count;
    }
    // Each header breaks one thing, such as a missing half, a count of zero forms, an unclosed
    // bracket, a conditional without branches or a variable other than n. For each, parse must
    // return null.
    for (const char* bad :
         {"", "nplurals=2;", "plural=n!=1;", "nplurals=0; plural=0;", "nplurals=x; plural=0;",
          "nplurals=2; plural=(n != 1;", "nplurals=2; plural=n != 1 ?;", "nplurals=2; plural=m != 1;",
          "nplurals=2; plural=n !! 1;"}) {
        EXPECT_FALSE(PluralRule::parse(bad)) << bad;
    }
}

TEST(MoCatalogue, PluralFormsFollowTheHeadersRule)
{
    // The rule travels in the translation of the empty original, as one line among other header
    // lines, so the reader has to pick it out up to the line's end.
    const std::string header = "Language: ru\nPlural-Forms: nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : "
                               "n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n";
    // The explicit lengths are needed because a literal passed alone would end at its first NUL.
    // They count UTF-8 bytes: "%1 файл" is 11 and "%1 файлов" 15, which with the NUL between them
    // makes 27.
    const std::string bytes =
        moFile({{"", header},
                {std::string("%1 файл\0%1 файлов", 27), std::string("%1 файл\0%1 файла\0%1 файлов", 41)},
                {std::string("один\0два", 15), std::string("только один")}},
               false);
    const MoCatalogue catalogue = read(bytes);
    // The key is the singular alone, without the plural stored behind it. By the rule 21 selects
    // form 0, 3 form 1 and 11 form 2.
    EXPECT_STREQ(catalogue.findPlural("%1 файл", 21), "%1 файл");
    EXPECT_STREQ(catalogue.findPlural("%1 файл", 3), "%1 файла");
    EXPECT_STREQ(catalogue.findPlural("%1 файл", 11), "%1 файлов");
    EXPECT_STREQ(catalogue.find("%1 файл"), "%1 файл"); // the first form
    EXPECT_STREQ(catalogue.findPlural("один", 1), "только один");
    // Count 5 selects form 2, while this entry holds only form 0. The answer is null, not the
    // nearest form.
    EXPECT_EQ(catalogue.findPlural("один", 5), nullptr); // a form the entry lacks
    EXPECT_EQ(catalogue.findPlural("нет такого", 1), nullptr);

    // The catalogue reads the bytes in place: they must outlive it.
    const std::string noRuleBytes =
        moFile({{std::string("один\0два", 15), std::string("one\0two", 7)}}, false);
    const MoCatalogue noRule = read(noRuleBytes);
    // Without a header entry there is no rule, and findPlural then gives null even for 1, though
    // the entry has two forms.
    EXPECT_EQ(noRule.findPlural("один", 1), nullptr);
}

TEST(UserLanguages, FollowTheLocaleVariablesAsGettextDoes)
{
    // In the four variables nullptr stands for unset and an empty string for set but empty; the
    // rows expect an empty value to be passed over like an unset one.
    struct Case {
        const char* what;
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Strings expected;
    };
    // The locale is the first non-empty value of LC_ALL, LC_MESSAGES and LANG. LANGUAGE replaces
    // it only when there is a locale and it is not plain C or POSIX; C.UTF-8 lets LANGUAGE through
    // but names no language itself.
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, {}},
        {"LANG", nullptr, nullptr, nullptr, "en_US.UTF-8", {"en_US"}},
        {"LC_MESSAGES over LANG", nullptr, nullptr, "ru_RU.UTF-8", "en_US.UTF-8", {"ru_RU"}},
        {"LC_ALL over both", nullptr, "en_GB.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", {"en_GB"}},
        {"an empty LC_ALL counts as unset", nullptr, "", nullptr, "en_US.UTF-8", {"en_US"}},
        {"LANGUAGE over the locale", "de:en_GB", nullptr, nullptr, "ru_RU.UTF-8", {"de", "en_GB"}},
        {"LANGUAGE's empty parts", ":en::", nullptr, nullptr, "ru_RU.UTF-8", {"en"}},
        {"an empty LANGUAGE", "", nullptr, nullptr, "en_US.UTF-8", {"en_US"}},
        {"C ignores LANGUAGE", "en", "C", nullptr, "ru_RU.UTF-8", {}},
        {"POSIX", "en", nullptr, nullptr, "POSIX", {}},
        {"C.UTF-8 honours LANGUAGE", "en", nullptr, nullptr, "C.UTF-8", {"en"}},
        {"C.UTF-8 alone", nullptr, nullptr, nullptr, "C.UTF-8", {}},
        {"LANGUAGE alone", "en", nullptr, nullptr, nullptr, {}},
        {"codeset dropped, modifier kept", nullptr, nullptr, nullptr, "sr_RS.UTF-8@latin", {"sr_RS@latin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The values go in as arguments, so the cases depend on nothing in the environment the
        // test runs in.
        EXPECT_EQ(sorvane::text::languagesFromLocaleVariables(c.language, c.lcAll, c.lcMessages, c.lang),
                  c.expected);
    }
}

TEST_F(Translation, TheFirstLanguageWithACatalogueOrTheSourceWins)
{
    const std::vector<std::pair<Strings, std::string>> cases = {
        {{}, "ru"},
        {{"en_US"}, "en"},
        {{"en"}, "en"},
        {{"en_GB@oxford"}, "en"},
        {{"ru_RU"}, "ru"},
        {{"ru_RU", "en"}, "ru"},
        {{"de_DE", "en_US"}, "en"},
        {{"de_DE"}, "en"}, // no catalogue: English, which more of them read than the source texts
        {{"uk_UA", "de"}, "en"},
        {{"de", "ru_UA"}, "ru"},
    };
    // No reset happens between the cases, so each call also has to replace the choice of the one
    // before. Region and modifier do not hinder a match: "en_GB@oxford" finds "en", and in {"de",
    // "ru_UA"} "de" is passed over for "ru".
    for (const auto& [languages, expected] : cases) {
        EXPECT_EQ(sorvane::text::chooseLanguage(languages), expected);
        EXPECT_EQ(sorvane::text::currentLanguage(), expected);
    }
}

TEST_F(Translation, TextsInEnglishAndTheLogInTheSourceLanguage)
{
    namespace text = sorvane::text;
    text::chooseLanguage({"en_US"});
    EXPECT_STREQ(text::tr(text::window::kFileLabel), "&File:");
    EXPECT_EQ(text::cli::progress(3, 10), "Processed 3 of 10 files");
    EXPECT_EQ(text::foundText(3, 2), "Found 3 files in 2 directories");
    // Asking for the source language bypasses the chosen one, and the line keeps its fixed plural
    // even where grammar would want "3 файла".
    EXPECT_EQ(text::foundText(3, 2, text::In::sourceLanguage), "Найдено 3 файлов в 2 каталогах");
    EXPECT_EQ(text::finalText(1, text::In::sourceLanguage), "Поиск завершен. Найдено и поправленно 1 файлов");
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // usage text and leaves the rest open.
    EXPECT_EQ(
        text::window_args::usage("sorvane", true).rfind("Usage: sorvane [OPTIONS] [FILE] [DIRECTORY]\n", 0),
        0u);
    const char* unknown = "не текст программы";
    // Both sides are char pointers, so this compares addresses: an unknown text comes back as the
    // very pointer that was passed in.
    EXPECT_EQ(text::tr(unknown), unknown);

    text::chooseLanguage({"ru_RU"});
    EXPECT_STREQ(text::tr(text::window::kFileLabel), "&Файл:");
    EXPECT_EQ(text::cli::progress(3, 10), "Обработано 3 из 10 файлов");
}

// Each count in the form its language gives it, while the report log's line
// keeps its one fixed form.
TEST_F(Translation, CountedTextsTakeTheFormOfTheirCount)
{
    namespace text = sorvane::text;
    struct Case {
        Strings languages;
        std::uint64_t n;
        // "checked" is only the beginning of the summary, up to its first comma; "found" uses n
        // for the files and for the directories alike.
        std::string checked, progress, found;
    };
    // Russian "из" takes the genitive, so the same count can need different words: "Проверено 2
    // файла" but "из 2 файлов". In the progress text the total decides the form, not the 1 already
    // processed.
    const Case cases[] = {
        {{"ru_RU"}, 1, "Проверен 1 файл", "Обработано 1 из 1 файла", "Найден 1 файл в 1 каталоге"},
        {{"ru_RU"}, 2, "Проверено 2 файла", "Обработано 1 из 2 файлов", "Найдено 2 файла в 2 каталогах"},
        {{"ru_RU"}, 5, "Проверено 5 файлов", "Обработано 1 из 5 файлов", "Найдено 5 файлов в 5 каталогах"},
        {{"ru_RU"}, 0, "Проверено 0 файлов", "Обработано 1 из 0 файлов", "Найдено 0 файлов в 0 каталогах"},
        {{"ru_RU"},
         11,
         "Проверено 11 файлов",
         "Обработано 1 из 11 файлов",
         "Найдено 11 файлов в 11 каталогах"},
        {{"ru_RU"}, 21, "Проверен 21 файл", "Обработано 1 из 21 файла", "Найден 21 файл в 21 каталоге"},
        {{"ru_RU"},
         113,
         "Проверено 113 файлов",
         "Обработано 1 из 113 файлов",
         "Найдено 113 файлов в 113 каталогах"},
        {{"ru_RU"},
         1004,
         "Проверено 1004 файла",
         "Обработано 1 из 1004 файлов",
         "Найдено 1004 файла в 1004 каталогах"},
        {{}, 3, "Проверено 3 файла", "Обработано 1 из 3 файлов", "Найдено 3 файла в 3 каталогах"}, // C locale
        {{"en_US"}, 1, "Checked 1 file", "Processed 1 of 1 file", "Found 1 file in 1 directory"},
        {{"en_US"}, 0, "Checked 0 files", "Processed 1 of 0 files", "Found 0 files in 0 directories"},
        {{"en_US"}, 21, "Checked 21 files", "Processed 1 of 21 files", "Found 21 files in 21 directories"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.languages) + " " + std::to_string(c.n));
        text::chooseLanguage(c.languages);
        const std::string summary = text::cli::checkSummary(c.n, 0);
        // One character more than the expected text is compared, and it must be the comma.
        // Otherwise "Checked 1 files" would pass for "Checked 1 file".
        EXPECT_EQ(summary.substr(0, c.checked.size() + 1), c.checked + ",") << summary;
        EXPECT_EQ(text::cli::progress(1, c.n), c.progress);
        EXPECT_EQ(text::foundText(c.n, c.n), c.found);
        EXPECT_EQ(text::foundText(c.n, c.n, text::In::sourceLanguage),
                  "Найдено " + std::to_string(c.n) + " файлов в " + std::to_string(c.n) + " каталогах");
    }

    // A counted text no catalogue knows: the singular for 1, the plural otherwise.
    for (const Strings& languages : {Strings{"ru_RU"}, Strings{"en_US"}}) {
        // The fallback ignores the rule of the chosen language: Russian, too, gets the plural for
        // 2 and for 0.
        text::chooseLanguage(languages);
        EXPECT_STREQ(text::trPlural("одна вещь", "много вещей", 1), "одна вещь");
        EXPECT_STREQ(text::trPlural("одна вещь", "много вещей", 2), "много вещей");
        EXPECT_STREQ(text::trPlural("одна вещь", "много вещей", 0), "много вещей");
    }
}

// The final texts: English gives the count its form; Russian, in the window
// and on the terminal, reads as the report log's fixed line, which stays as it is.
TEST_F(Translation, FinalTextsTakeTheCountsFormInEnglishAndKeepTheLogsLine)
{
    namespace text = sorvane::text;
    struct Case {
        std::uint32_t n;
        std::string english;
    } cases[] = {
        {0, "0 files"}, {1, "1 file"}, {2, "2 files"}, {5, "5 files"}, {11, "11 files"}, {21, "21 files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::string n = std::to_string(c.n);
        const std::string log = "Поиск завершен. Найдено и поправленно " + n + " файлов";
        const std::string logWithout = log + ", из них без новой копии: 1";
        // Set anew for each count, because the loop at the end of the body leaves Russian or the
        // default behind.
        text::chooseLanguage({"en_US"});
        EXPECT_EQ(text::finalText(c.n), "Search finished. Found and fixed " + c.english);
        // The second number counts files without a new backup copy, the third files not read; a
        // zero leaves its clause out. The text is put together without checking the numbers
        // against each other, so a count of 0 works here too.
        EXPECT_EQ(text::finalText(c.n, 1, 0),
                  "Search finished. Found and fixed " + c.english + ", 1 of them without a new backup copy");
        EXPECT_EQ(text::finalText(c.n, 0, 2),
                  "Search finished. Found and fixed " + c.english + ", files not read: 2");
        EXPECT_EQ(text::finalText(c.n, text::In::sourceLanguage), log);
        EXPECT_EQ(text::finalText(c.n, 1, 0, text::In::sourceLanguage), logWithout);
        // An empty list selects the source texts, so it must read the same as Russian.
        for (const Strings& russian : {Strings{"ru_RU"}, Strings{}}) {
            text::chooseLanguage(russian);
            EXPECT_EQ(text::finalText(c.n), log);
            EXPECT_EQ(text::finalText(c.n, 1, 0), logWithout);
        }
    }
}

TEST(Format, ReplacesEachPlaceholderOnce)
{
    using sorvane::text::format;
    using sorvane::text::In;
    EXPECT_EQ(format("%1 и %2", {"%2", "x"}, In::sourceLanguage), "%2 и x"); // an argument's "%2" stays
    // Placeholders go by their number, not by their place in the pattern, which lets a translation
    // reorder them.
    EXPECT_EQ(format("%2%1", {"a", "b"}, In::sourceLanguage), "ba");
    // A percent sign without a digit, and a number beyond the arguments given, are copied as they
    // stand.
    EXPECT_EQ(format("100% %3 %", {"a"}, In::sourceLanguage), "100% %3 %"); // no such argument
}
