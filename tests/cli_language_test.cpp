// sorvane-cli in the user's language: each of its texts with no locale, in C
// and in Russian is byte for byte the source text; in English, and in a
// language without a catalogue, it is the English catalogue's. The report log
// stays in the source texts.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <locale.h>
#include <sys/stat.h>

#include "text/encoding.h"
#include "support/command.h"
#include "support/temp_dir.h"

using namespace sorvane::testing;

namespace {

// One environment to run the program in, and the text it must bring out: the English one where
// `english` is set, the Russian source text elsewhere.
struct Locale {
    const char* name;
    std::vector<std::string> variables; // set after LANGUAGE, LC_ALL, LC_MESSAGES and LANG are cleared
    bool english;
};

// A new row multiplies the runs, as each row goes through the whole table of cases. The last two
// rows guard the less plain rules: a language without a catalogue falls to English, not to the
// Russian source, and LANGUAGE=en is enough where LANG names no language.
const Locale kLocales[] = {
    {"none set", {}, false},
    {"C", {"LC_ALL=C"}, false},
    {"ru_RU.UTF-8", {"LANG=ru_RU.UTF-8"}, false},
    {"en_US.UTF-8", {"LANG=en_US.UTF-8"}, true},
    {"de_DE.UTF-8 (no catalogue)", {"LANG=de_DE.UTF-8"}, true},
    {"C.UTF-8 with LANGUAGE=en", {"LANG=C.UTF-8", "LANGUAGE=en"}, true},
};

// The expected text is both outputs in one string, standard output first and then standard error,
// whatever order the program wrote them in.
struct Case {
    std::vector<std::string> args;
    std::string russian; // what the user sees (standard output and error); "@" the read-only reason
    std::string english;
};

// Puts `reason` in place of the first "@" and leaves a text without one as it is: "ro/a.php: @."
// becomes "ro/a.php: <reason>.". An expected text can therefore have no "@" of its own.
std::string withReason(std::string text, const std::string& reason)
{
    const std::size_t at = text.find('@');
    return at == std::string::npos ? text : text.replace(at, 1, reason);
}

// The expected help lies in a data file, which both tests below read. The width test looks at that
// file only; it holds for the program because the --help case compares the program's output with
// the same file.
std::string usage(const char* language)
{
    return readFile(std::string(SORVANE_TEST_DATA) + "/usage." + language + ".txt");
}

// The paths are relative, so a case only makes sense when run inside a folder filled by
// makeFixture(), and the counts in the texts follow from its files. Numbers 1, 2 and 3 appear on
// purpose in different rows, as the form of the noun depends on them ("1 file in 1 directory", "3
// files in 2 directories").
std::vector<Case> cases()
{
    return {
        {{"--help"}, usage("ru"), usage("en")},
        {{"--bogus"},
         "sorvane-cli: неизвестный параметр: --bogus\nПодробнее: sorvane-cli --help\n",
         "sorvane-cli: unknown option: --bogus\nMore help: sorvane-cli --help\n"},
        {{"--types"},
         "sorvane-cli: параметру --types нужно значение\nПодробнее: sorvane-cli --help\n",
         "sorvane-cli: option --types needs a value\nMore help: sorvane-cli --help\n"},
        {{"-0", "--json"},
         "sorvane-cli: параметры -0 и --json несовместимы\nПодробнее: sorvane-cli --help\n",
         "sorvane-cli: options -0 and --json cannot be used together\nMore help: sorvane-cli --help\n"},
        {{"--exclude-from", "none.txt", "site"},
         "sorvane-cli: не удается прочитать файл шаблонов: none.txt\nПодробнее: sorvane-cli --help\n",
         "sorvane-cli: cannot read the file of patterns: none.txt\nMore help: sorvane-cli --help\n"},
        {{"--check", "utf16"},
         "Проверен 1 файл, начинаются с BOM: 0\n"
         "utf16/b.php: начинается с метки порядка байтов UTF-16 LE, это не UTF-8; Sorvane оставляет такой "
         "файл без "
         "изменений\n",
         "Checked 1 file, beginning with a BOM: 0\n"
         "utf16/b.php: begins with the byte order mark of UTF-16 LE, which is not UTF-8; Sorvane leaves such "
         "a file "
         "as it is\n"},
        {{},
         "Необходимо указать файл или директорию для обработки\nПодробнее: sorvane-cli --help\n",
         "Name a file or a directory to process\nMore help: sorvane-cli --help\n"},
        {{"--check", "site"},
         "site/a.php\nsite/lib/b.php\nПроверено 3 файла, начинаются с BOM: 2\n",
         "site/a.php\nsite/lib/b.php\nChecked 3 files, beginning with a BOM: 2\n"},
        {{"--report", "--no-backup", "site"},
         "Найдено 3 файла в 2 каталогах\nУдаляем BOM из файла: site/a.php\nУдаляем BOM из файла: "
         "site/lib/b.php\n"
         "Поиск завершен. Найдено и поправленно 2 файлов\n",
         "Found 3 files in 2 directories\nRemoving the BOM from the file: site/a.php\n"
         "Removing the BOM from the file: site/lib/b.php\nSearch finished. Found and fixed 2 files\n"},
        {{"--no-backup", "site/lib"},
         "Найден 1 файл в 1 каталоге\nУдаляем BOM из файла: site/lib/b.php\n"
         "Поиск завершен. Найдено и поправленно 1 файлов\n",
         "Found 1 file in 1 directory\nRemoving the BOM from the file: site/lib/b.php\n"
         "Search finished. Found and fixed 1 file\n"},
        {{"--no-backup", "one.txt"}, "Файл one.txt успешно изменен\n", "File one.txt changed successfully\n"},
        {{"ro"},
         "Найден 1 файл в 1 каталоге\nОшибка при обработке каталога: ro.\nro/a.php: @.\n",
         "Found 1 file in 1 directory\nError while processing the directory: ro.\nro/a.php: @.\n"},
        {{"-f", "ro/a.php", "--backup-ext", "x."},
         "Ошибка при обработке файла: ro/a.php.\nro/a.php: @.\n",
         "Error while processing the file: ro/a.php.\nro/a.php: @.\n"},
        {{"-d", "none"}, "Каталог не найден: none.\n", "Directory not found: none.\n"},
    };
}

// Must be made anew for each run, because several cases take the marks out of these files and a
// second run would find nothing to change.
void makeFixture(const TempDir& dir)
{
    // Three *.php files in two folders, two of them marked: "Found 3 files in 2 directories", then
    // "fixed 2 files".
    writeFile(dir / "site/a.php", kBom + "<?php");
    writeFile(dir / "site/lib/b.php", kBom + "x");
    writeFile(dir / "site/c.php", "x");
    writeFile(dir / "one.txt", kBom + "x");
    // The length is given because the text ends in a NUL byte, which would otherwise be lost.
    writeFile(dir / "utf16/b.php", std::string("\xFF\xFE<\0", 4));
    // Written before its mode is set to 0444, after which it could not be opened for writing by
    // its owner.
    writeFile(dir / "ro/a.php", kBom + "x");
    ::chmod((dir / "ro/a.php").c_str(), 0444);
}

// Runs the program through env(1), so the test's own environment is not changed and nothing has to
// be restored between runs.
CommandResult runIn(const Locale& locale, const std::vector<std::string>& args, const std::string& workDir)
{
    // The four variables are removed first: an LC_ALL or LANGUAGE inherited from the tester's
    // shell would outrank the LANG of a row. env takes its options, then the assignments, then the
    // command, so the order of these inserts matters.
    std::vector<std::string> argv{"env", "-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANG"};
    argv.insert(argv.end(), locale.variables.begin(), locale.variables.end());
    argv.push_back(cliPath());
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(argv, workDir);
    return child.wait();
}

// Each argument gets a blank before it, so a trace reads "C: --check site", and just "C:" for the
// case without arguments.
std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& arg : args)
        text += " " + arg;
    return text;
}

} // namespace

TEST(CliLanguage, EachTextInEachLocale)
{
    // The log is expected in CP1251 with CRLF line ends, and has its own wording: "3 файлов" here,
    // where the screen says "3 файла". The same bytes are expected under the English locales too.
    const std::string russianLog =
        sorvane::text::toCp1251("Найдено 3 файлов в 2 каталогах\r\n-------------------\r\n"
                                "Удаляем BOM из файла: site/a.php\r\nУдаляем BOM из файла: site/lib/b.php\r\n"
                                "-------------------\r\nПоиск завершен. Найдено и поправленно 2 файлов\r\n");
    for (const Locale& locale : kLocales) {
        for (const Case& c : cases()) {
            SCOPED_TRACE(std::string(locale.name) + ":" + joined(c.args));
            TempDir dir;
            makeFixture(dir);
            const CommandResult r = runIn(locale, c.args, dir.path());
            EXPECT_EQ(
                r.out + r.err,
                withReason(locale.english ? c.english : c.russian,
                           locale.english
                               ? "read-only file: its owner may not write it, chmod u+w allows the change"
                               : kReadOnlyReason));
            // front() on an empty vector is undefined, and one case has no arguments, so empty()
            // is asked first.
            if (!c.args.empty() && c.args.front() == "--report") {
                EXPECT_EQ(readFile(dir / "site/report-sorvane.log"), russianLog);
            }
        }
    }
}

// --help fits a terminal of 80 columns in each language: no line takes more
// than 79 characters, so none wraps.
TEST(CliLanguage, HelpFitsEightyColumns)
{
    // Columns are counted in characters, not bytes: a Cyrillic letter takes two bytes in UTF-8, so
    // a line of 79 of them is 158 bytes long and still fits. Bytes of the form 10xxxxxx continue a
    // character and are passed over.
    for (const char* language : {"ru", "en"}) {
        const std::string text = usage(language);
        std::size_t line = 1;
        std::size_t columns = 0;
        for (const char c : text) {
            if (c == '\n') {
                ++line;
                columns = 0;
            } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) { // a character's first byte
                ++columns;
                // Checked at each character, so a line of 82 reports three failures, all with the
                // same line number.
                EXPECT_LE(columns, 79u) << language << ", line " << line;
            }
        }
    }
}
