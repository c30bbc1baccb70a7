/*
 * Feeds argument lists, without a program name, straight to parseOptions and compares what comes
 * back: an error text, empty on success, and the options read. Most of the checks are tables of
 * rows that a loop runs through, so a new case is usually a new row with its complete expected
 * outcome. The error texts are compared whole, so a change of wording has to be made here as well.
 * One test leaves the parser aside and holds the list of long names against the help text and the
 * option table. The tests share no state and may run in any order.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "cli/option_table.h"
#include "text/texts.h"

using sorvane::cli::OutputFormat;
using sorvane::cli::parseOptions;
using sorvane::run::NamedPath;
using sorvane::run::PathKind;

namespace sorvane::run {
// Stands in the namespace of NamedPath so that argument-dependent lookup finds it from inside
// std::vector's own comparison; in the global namespace the vector checks below would not compile.
bool operator==(const NamedPath& a, const NamedPath& b)
{
    // The kind counts as much as the text: "b" given with -d and a bare "b" are different entries,
    // which the tests of order and of shortened forms rely on.
    return a.path == b.path && a.kind == b.kind;
}
} // namespace sorvane::run

// Only -f is given, so whatever else is read here is the value that parseOptions leaves when an
// option is absent.
TEST(CliOptions, DefaultsAreTheWindowsDefaults)
{
    auto parsed = parseOptions({"-f", "a.php"});
    // An assertion that ends the test, because the checks of the options after it would only
    // repeat one parse failure many times.
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.paths, (std::vector<NamedPath>{{"a.php", PathKind::file}}));
    EXPECT_TRUE(parsed.options.makeBackup);
    EXPECT_EQ(parsed.options.backupExt, "bak");
    EXPECT_EQ(parsed.options.types, "*.php");
    EXPECT_FALSE(parsed.options.makeReport);
    // Joined by "or" under EXPECT_FALSE, so that a single flag turned on fails the check; joined
    // by "and" it would pass unless all of them were on.
    EXPECT_FALSE(parsed.options.keepMtime || parsed.options.hidden || parsed.options.exitChanged ||
                 parsed.options.noFollow || parsed.options.keepGoing);
    EXPECT_EQ(parsed.options.output, OutputFormat::text);
}

// One long command line mixes values after "=" with values in the next argument, so a value taken
// wrongly would also shift the reading of what follows it.
TEST(CliOptions, ValuesAndFlags)
{
    // An option that needs a value takes the next argument as it stands: the empty string becomes
    // the backup extension, and "-odd-name.php" a file name although it begins with a dash.
    auto parsed = parseOptions({"--dir=site",
                                "--backup-ext",
                                "",
                                "--types",
                                "*.inc",
                                "--no-backup",
                                "--report",
                                "--check",
                                "-q",
                                "-v",
                                "--file",
                                "-odd-name.php",
                                "--exclude",
                                "vendor",
                                "--exclude=*.min.php",
                                "--exclude-from",
                                "ignore.txt",
                                "--hidden",
                                "--keep-mtime",
                                "--exit-changed",
                                "--no-follow",
                                "--jobs=16",
                                "--keep-going"});
    ASSERT_EQ(parsed.error, "");
    const auto& o = parsed.options;
    // Paths from --dir and --file share one list in the order given, and the kind records which
    // option named each.
    EXPECT_EQ(o.paths, (std::vector<NamedPath>{{"site", PathKind::tree}, {"-odd-name.php", PathKind::file}}));
    // An extension given as empty stays empty and does not fall back to the default "bak".
    EXPECT_EQ(o.backupExt, "");
    EXPECT_EQ(o.types, "*.inc");
    EXPECT_FALSE(o.makeBackup);
    EXPECT_TRUE(o.makeReport && o.check && o.quiet && o.verbose && o.hidden && o.keepMtime && o.exitChanged &&
                o.noFollow && o.keepGoing);
    // A repeated --exclude adds to the list, in either spelling, and does not replace the earlier
    // pattern.
    EXPECT_EQ(o.excludes, (std::vector<std::string>{"vendor", "*.min.php"}));
    // The file's name is kept apart from the patterns themselves, so "ignore.txt" must not turn up
    // among the excludes.
    EXPECT_EQ(o.excludeFiles, (std::vector<std::string>{"ignore.txt"}));
    EXPECT_EQ(o.jobs, 16u);
    // The lowest count that is accepted; UsageErrors holds the refused neighbours, 0 and 257.
    EXPECT_EQ(parseOptions({"-j", "1"}).options.jobs, 1u);
    // A typed 0 is refused, so 0 in the options can only mean that no count was given.
    EXPECT_EQ(parseOptions({}).options.jobs, 0u); // the program chooses
}

// Habits from getopt: short flags together, a short option's value in the
// same argument, and a backup extension written with its dot.
TEST(CliOptions, ShortOptionsAsGetoptTakesThem)
{
    // Each row states all the results, not only the one it is about, so a letter read wrongly
    // shows up elsewhere. In "-vj16" v is a flag, j takes the rest, 16, and "x" remains a bare
    // path; in "-qj" nothing follows j, so the next argument, 4, is its value.
    struct Case {
        std::vector<std::string> args;
        bool quiet;
        bool verbose;
        unsigned jobs;
        // In "-f-q" the rest of the argument is the value, so "-q" becomes a file's name and quiet
        // stays false.
        std::vector<NamedPath> paths;
        OutputFormat output;
    } cases[] = {
        {{"-j2"}, false, false, 2, {}, OutputFormat::text},
        {{"-qv"}, true, true, 0, {}, OutputFormat::text},
        {{"-qj", "4"}, true, false, 4, {}, OutputFormat::text},
        {{"-vj16", "x"}, false, true, 16, {{"x", PathKind::either}}, OutputFormat::text},
        {{"-vfa.php"}, false, true, 0, {{"a.php", PathKind::file}}, OutputFormat::text},
        {{"-dsite", "-f-q"},
         false,
         false,
         0,
         {{"site", PathKind::tree}, {"-q", PathKind::file}},
         OutputFormat::text},
        {{"-0q"}, true, false, 0, {}, OutputFormat::nul},
    };
    for (const Case& c : cases) {
        // The first argument is enough of a label because no two rows share it.
        SCOPED_TRACE(c.args[0]);
        const auto parsed = parseOptions(c.args);
        // A failure here leaves the whole test, so the later rows and the extensions below are not
        // tried.
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.quiet, c.quiet);
        EXPECT_EQ(parsed.options.verbose, c.verbose);
        EXPECT_EQ(parsed.options.jobs, c.jobs);
        EXPECT_EQ(parsed.options.paths, c.paths);
        EXPECT_EQ(parsed.options.output, c.output);
    }

    // Just one leading dot is dropped: ".orig" gives "orig", "..x" gives ".x", and "." alone gives
    // the empty extension.
    const std::pair<std::vector<std::string>, std::string> extensions[] = {
        {{"--backup-ext", ".orig"}, "orig"}, {{"--backup-ext=.orig"}, "orig"},
        {{"--backup-ext", "..x"}, ".x"},     {{"--backup-ext", "old"}, "old"},
        {{"--backup-ext", "."}, ""},         {{"--backup-ext", ""}, ""},
    };
    for (const auto& [args, extension] : extensions)
        EXPECT_EQ(parseOptions(args).options.backupExt, extension) << args.back();
}

// Options that decide whether a name is taken (--types, --exclude, --exclude-from, --hidden) go
// together with --filter; UsageErrors has the ones that do not, such as --report and -j.
TEST(CliOptions, TheFilterTakesTheNameAndWhatDecidesOnIt)
{
    auto parsed = parseOptions({"-q", "--filter", "--path", "lib/a.php", "--types=*.inc", "--exclude",
                                "vendor", "--exclude-from", "ignore.txt", "--hidden"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.filter && parsed.options.quiet && parsed.options.hidden);
    EXPECT_EQ(parsed.options.filterPath, "lib/a.php");
    // The name after --path goes to filterPath alone; in the list of paths it would be something
    // to open.
    EXPECT_TRUE(parsed.options.paths.empty());
    // Without --path the optional stays unset, which keeps "no name given" apart from an empty
    // name.
    EXPECT_FALSE(parseOptions({"--filter"}).options.filterPath.has_value()); // every mark dropped
}

TEST(CliOptions, PathsKeepTheirOrderAndDoubleDashEndsTheOptions)
{
    // A lone "-" is a path, not an option. After "--" even "-f" is one, so the "a" behind it has
    // the kind either, not file; "--" itself is not listed, and the second "a" is kept although it
    // repeats the first.
    auto parsed = parseOptions({"a", "-d", "b", "-", "c", "--", "--check", "-f", "a"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.paths, (std::vector<NamedPath>{{"a", PathKind::either},
                                                            {"b", PathKind::tree},
                                                            {"-", PathKind::either},
                                                            {"c", PathKind::either},
                                                            {"--check", PathKind::either},
                                                            {"-f", PathKind::either},
                                                            {"a", PathKind::either}}));
    // The "--check" behind "--" went into the paths, so the flag must still be off.
    EXPECT_FALSE(parsed.options.check);
}

TEST(CliOptions, OutputFormats)
{
    struct Case {
        std::vector<std::string> args;
        OutputFormat format;
    } cases[] = {
        {{"-0"}, OutputFormat::nul},
        {{"--null", "-0"}, OutputFormat::nul}, // the same format twice is no conflict
        {{"--json"}, OutputFormat::json},
    };
    for (const Case& c : cases) {
        auto parsed = parseOptions(c.args);
        EXPECT_EQ(parsed.error, "") << c.args[0];
        EXPECT_EQ(parsed.options.output, c.format) << c.args[0];
    }
}

// --types that cannot mean what was typed: refused, with the ";" that
// separates patterns and the --types text that was most likely meant; what a
// name may hold (a blank between words, a dot without a wildcard) is taken.
TEST(CliOptions, MistypedTypesAreUsageErrorsThatShowTheMeantText)
{
    // Ends just before the suggested value, so that a row adds only the quoted list. For
    // "php,phtml" that is '*.php;*.phtml', each bare word gaining "*."; the ".inc" of another row
    // has a dot and stays as typed.
    const std::string separated = "запятая и пробел не разделяют шаблоны, их разделяет \";\": --types ";
    // The suggestion writes the braces out: "*.{php,inc}" becomes '*.php;*.inc'.
    const std::string braces = "фигурные скобки не раскрываются, шаблоны перечисляются через \";\": --types ";
    struct Case {
        const char* types;
        // The message quotes only the item at fault, but its suggestion repeats the full list: for
        // "*.inc;*.php,*.phtml" it names "*.php,*.phtml" and proposes all three patterns.
        std::string error; // empty: taken
    } cases[] = {
        {"*.php,*.phtml", "шаблон типов \"*.php,*.phtml\": " + separated + "'*.php;*.phtml'"},
        {"*.php, *.phtml", "шаблон типов \"*.php, *.phtml\": " + separated + "'*.php;*.phtml'"},
        {"*.php *.phtml", "шаблон типов \"*.php *.phtml\": " + separated + "'*.php;*.phtml'"},
        {"*.php\t.inc", "шаблон типов \"*.php\\t.inc\": " + separated + "'*.php;.inc'"},
        {"php,phtml", "шаблон типов \"php,phtml\": " + separated + "'*.php;*.phtml'"},
        {"php phtml", "шаблон типов \"php phtml\": " + separated + "'*.php;*.phtml'"},
        {"*.inc;*.php,*.phtml", "шаблон типов \"*.php,*.phtml\": " + separated + "'*.inc;*.php;*.phtml'"},
        {"{*.php,*.phtml}", "шаблон типов \"{*.php,*.phtml}\": " + braces + "'*.php;*.phtml'"},
        {"*.{php,inc}", "шаблон типов \"*.{php,inc}\": " + braces + "'*.php;*.inc'"},
        {"php", "шаблон типов \"php\" без \"*\", \"?\" и точки выбрал бы только файлы с именем ровно php; "
                "расширение пишется так: --types '*.php' (несколько шаблонов - через \";\")"},
        {"*.php; php", "шаблон типов \"php\" без \"*\", \"?\" и точки выбрал бы только файлы с именем ровно "
                       "php; расширение пишется так: --types '*.php' (несколько шаблонов - через \";\")"},
        {"*.php;*.phtml", ""},
        {"*.php; *.inc;", ""}, // blanks around ";" and an empty item
        {".php", ""},          // a dot: may be a name (".htaccess"); told if it takes no file
        {".htaccess", ""},
        {"my file.php", ""}, // a name with a blank
        {"Makefile*", ""},   // a name without a dot, with a wildcard
        {"{a}.php", ""},     // braces without a comma are a name's own
        {"*", ""},
    };
    for (const Case& c : cases) {
        const auto parsed = parseOptions({"--check", "--types", c.types, "."});
        EXPECT_EQ(parsed.error, c.error) << c.types;
        // The same text must come with --filter, which is given no "." here because a path would
        // be an error of its own.
        const auto filter = parseOptions({"--filter", "--types", c.types});
        EXPECT_EQ(filter.error, c.error) << "--filter " << c.types;
    }
}

// A long option may be shortened as getopt_long allows: to a beginning that
// only it has; a beginning several have, and a name near one, are told.
TEST(CliOptions, ShortenedLongOptionsAndTheNearestToAnUnknownOne)
{
    // "--filt" fits --filter alone, while "--fil" fits --file too and is refused with both names.
    // In an unknown option the message repeats the argument with its "=vendor", but the nearest
    // name is offered without it.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--chec", "."}, ""},
        {{"--exclude-f", "list.txt", "."}, ""},
        {{"--typ=*.inc", "."}, ""},
        {{"--filt"}, ""},
        {{"--re", "."}, "параметр --re неоднозначен: --remove-backups, --restore, --report"},
        {{"--no", "."}, "параметр --no неоднозначен: --no-backup, --no-follow"},
        {{"--fil", "."}, "параметр --fil неоднозначен: --file, --filter"},
        {{"--chekc", "."}, "неизвестный параметр: --chekc (может быть, --check?)"},
        {{"--versoin"}, "неизвестный параметр: --versoin (может быть, --version?)"},
        {{"--exlcude=vendor", "."}, "неизвестный параметр: --exlcude=vendor (может быть, --exclude?)"},
        {{"--dri", "."}, "неизвестный параметр: --dri (может быть, --dir?)"},
        {{"--bogus", "."}, "неизвестный параметр: --bogus"}, // nothing near it
        {{"--jso=1", "."}, "неизвестный параметр: --jso=1"}, // a flag takes no value
        {{"--=x", "."}, "неизвестный параметр: --=x"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseOptions(c.args);
        EXPECT_EQ(parsed.error, c.error) << c.args[0];
    }
    // What the shortened names stand for.
    auto parsed =
        parseOptions({"--chec", "--exclude-f", "list.txt", "--typ=*.inc", "--no-f", "--jo", "3", "."});
    // The empty errors in the table do not tell which option a beginning was taken for; the checks
    // from here on do.
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.check);
    EXPECT_EQ(parsed.options.excludeFiles, std::vector<std::string>{"list.txt"});
    EXPECT_EQ(parsed.options.types, "*.inc");
    EXPECT_TRUE(parsed.options.noFollow);
    // A shortened name takes its value from the next argument just as the full one does.
    EXPECT_EQ(parsed.options.jobs, 3u);
    EXPECT_EQ(parseOptions({"--filt", "--pa", "a.php"}).options.filterPath,
              std::optional<std::string>("a.php"));
}

// The list that shortened names are looked up in holds every long option of
// --help, and besides them only the options this build leaves out (known by
// name, refused as such): a missing "--file" would let "--file" be taken as
// the beginning of "--filter".
TEST(CliOptions, TheLongOptionsAreThoseOfTheHelp)
{
    const std::string help = sorvane::cli::usage("sorvane-cli", "bak", "*.php");
    std::set<std::string> inHelp;
    // Collects the option names from the help text; the set keeps one copy of a name that the text
    // mentions again.
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        std::size_t end = at + 2;
        // The cast is needed because isalnum is undefined for negative values, and a byte of a
        // non-ASCII letter may be negative as a plain char.
        while (end < help.size() && (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-'))
            ++end;
        // Drops a bare "--", which has no name behind it, and dashes inside a word or after a
        // bracket, where no blank or line start precedes them.
        if (end > at + 2 && (at == 0 || help[at - 1] == ' ' || help[at - 1] == '\n'))
            inHelp.insert(help.substr(at, end - at));
    }
    // A copy, so that inHelp still holds only what the help says when the loop checks it.
    std::set<std::string> known = inHelp;
    for (const sorvane::cli::OptionSpec& spec : sorvane::cli::optionTable()) {
        if (!sorvane::cli::isBuilt(spec)) {
            EXPECT_EQ(inHelp.count(spec.name), 0u) << spec.name << " is not in this build";
            known.insert(spec.name);
        }
    }
    const std::vector<std::string> names = sorvane::cli::longOptionNames();
    // Compared as sets, since the order of the names does not matter here.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), known);
    // A set hides repeats: a name listed twice would pass the comparison above but makes the
    // vector one longer than the set.
    EXPECT_EQ(names.size(), known.size()) << "each once";
}

// Two options that clash are named as typed and in their order, as in "--json" with "--null"; with
// --filter, it comes first wherever it stood. An unknown letter after a known one is named alone,
// "-x" for "-qx", but at the start the whole argument is shown, "-xq".
TEST(CliOptions, UsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "неизвестный параметр: --bogus"},
        {{"-f"}, "параметру -f нужно значение"},
        {{"--exclude"}, "параметру --exclude нужно значение"},
        {{"--report=yes"}, "неизвестный параметр: --report=yes"},
        {{"--json=1"}, "неизвестный параметр: --json=1"},
        {{"-0", "--json"}, "параметры -0 и --json несовместимы"},
        {{"--json", "--null"}, "параметры --json и --null несовместимы"},
        {{"-j"}, "параметру -j нужно значение"},
        {{"--jobs", "0"}, "число потоков должно быть от 1 до 256: 0"},
        {{"--jobs=257"}, "число потоков должно быть от 1 до 256: 257"},
        {{"-j", "four"}, "число потоков должно быть от 1 до 256: four"},
        {{"-j0"}, "число потоков должно быть от 1 до 256: 0"},
        {{"-qj"}, "параметру -j нужно значение"},
        {{"-qx"}, "неизвестный параметр: -x"},
        {{"-xq"}, "неизвестный параметр: -xq"},
        {{"-q\xc3\xa4"}, "неизвестный параметр: -q\xc3\xa4"}, // never half a character
        // --filter copies standard input: no paths, nothing of a run over files.
        {{"--filter", "site"}, "лишний аргумент: site"},
        {{"-d", "site", "--filter"}, "лишний аргумент: site"},
        {{"--filter", "--report"}, "параметры --filter и --report несовместимы"},
        {{"-qv", "--filter"}, "параметры --filter и -v несовместимы"},
        {{"--filter", "-j2"}, "параметры --filter и -j несовместимы"},
        {{"--backup-ext=x", "--filter"}, "параметры --filter и --backup-ext несовместимы"},
        {{"--path", "a.php"}, "параметр --path действует только вместе с --filter"},
        {{"--backup-dir", ""}, "параметру --backup-dir нужно непустое значение"},
        {{"--backup-ext", "a/b"}, "расширение копии не может содержать \"/\": a/b"},
    };
    for (const Case& c : cases) {
        // An option this build leaves out is refused as such, whatever follows it.
        const sorvane::cli::OptionSpec* spec = sorvane::cli::findOption(c.args[0]);
        // The pointer is tested before isBuilt uses it, since a first argument like "--bogus"
        // belongs to no option. This keeps one table valid for builds with different sets of
        // options.
        const std::string error =
            spec && !sorvane::cli::isBuilt(*spec) ? sorvane::text::cli::notBuilt(spec->name) : c.error;
        EXPECT_EQ(parseOptions(c.args).error, error) << c.args[0];
    }
}
