// The options of sorvane-cli are declared once, in the option table; every
// other place that names them (--help in each language, the README's list,
// the man page, the bash, zsh and fish completions) is read here and held to
// the table: the same options, each with its short form and whether it takes
// a value, as far as the place tells them.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "support/temp_dir.h"
#include "text/texts.h"

using sorvane::testing::readFile;

namespace {

// What a place tells of an option: its short form ('\0' for none),
// whether it takes a value, and where the place tells it, whether it may be
// given again.
struct Told {
    char letter = '\0';
    bool value = false;
    bool again = false; // may be given again (zsh tells it)
};

using Options = std::map<std::string, Told>; // by long name

// One line an option, for a comparison that shows what differs.
std::string shown(const Options& options)
{
    std::string text;
    for (const auto& [name, told] : options)
        text += name + (told.letter ? std::string(" -") + told.letter : "") + (told.value ? " VALUE" : "") +
                (told.again ? " AGAIN" : "") + "\n";
    return text;
}

// The table's options, as much of them as a place tells: `lettersOfValues`,
// the short forms of the options that take a value only; `again`, whether
// an option may be given again; `thisBuild`, only the options this build has
// (else those of a build that has every one, as on Linux).
Options fromTable(bool lettersOfValues, bool again, bool thisBuild)
{
    Options options;
    for (const sorvane::cli::OptionSpec& spec : sorvane::cli::optionTable()) {
        if (thisBuild && !sorvane::cli::isBuilt(spec))
            continue;
        const bool value = spec.takes != sorvane::cli::Takes::nothing;
        options[spec.name] = Told{lettersOfValues && !value ? '\0' : spec.letter, value,
                                  again && spec.takes == sorvane::cli::Takes::values};
    }
    return options;
}

std::string source(const std::string& path)
{
    return readFile(std::string(SORVANE_SOURCE_DIR) + "/" + path);
}

// Each line of `text` that `line` matches, as `take` reads its groups.
Options eachLine(const std::string& text, const std::regex& line,
                 Told (*take)(const std::smatch&, std::string& name))
{
    Options options;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        std::smatch match;
        if (!std::regex_search(l, match, line))
            continue;
        std::string name;
        const Told told = take(match, name);
        EXPECT_EQ(options.count(name), 0u) << name << " named twice in: " << l;
        options[name] = told;
    }
    return options;
}

// The lines of a help text: "  -f, --file FILE   what it does" or
// "      --check          what it does".
Options helpLines(const std::string& text)
{
    static const std::regex line("^  (?:-(\\S), |    )(--[a-z0-9-]+)(?: ([^ ]+))?(?:  |$)");
    return eachLine(text, line, [](const std::smatch& m, std::string& name) {
        name = m[2];
        return Told{m[1].matched ? m[1].str()[0] : '\0', m[3].matched};
    });
}

// The README's list, the block under "## `sorvane-cli`".
std::string readmeList()
{
    const std::string readme = source("README.md");
    const std::size_t start = readme.find("```text\nsorvane-cli [OPTIONS] [--] PATH...\n");
    EXPECT_NE(start, std::string::npos);
    return readme.substr(start, readme.find("```\n", start + 8) - start);
}

// The man page's option items: "*-f*, *--file* _FILE_" or "*--check*".
Options manItems(const std::string& page)
{
    static const std::regex line("^(?:\\*-([^-*])\\*, )?\\*(--[a-z0-9-]+)\\*( _[^_]+_)?\\s*$");
    return eachLine(page, line, [](const std::smatch& m, std::string& name) {
        name = m[2];
        return Told{m[1].matched ? m[1].str()[0] : '\0', m[3].matched};
    });
}

// zsh's _arguments specs: '(-q --quiet)'{-q,--quiet}'[...]' or
// '(--no-backup)--backup-dir=[...]'; "+" and "=" mark a value, a leading
// "*" an option that may be given again.
Options zshSpecs(const std::string& script)
{
    static const std::regex spec(
        "^\\s*'(?:\\([^)]*\\))?(\\*?)(?:'?\\{([^}]*)\\}'|(--?[A-Za-z0-9-]+)([=+]?))\\[");
    return eachLine(script, spec, [](const std::smatch& m, std::string& name) {
        std::vector<std::string> forms;
        if (m[2].matched) {
            std::istringstream list(m[2].str());
            for (std::string form; std::getline(list, form, ',');)
                forms.push_back(form);
        } else {
            forms.push_back(m[3].str() + m[4].str());
        }
        Told told;
        told.again = m[1].length() != 0;
        for (std::string form : forms) {
            told.value = !form.empty() && (form.back() == '=' || form.back() == '+');
            if (told.value)
                form.pop_back();
            if (form.compare(0, 2, "--") == 0)
                name = form;
            else if (form.size() == 2)
                told.letter = form[1];
        }
        return told;
    });
}

// fish: "complete -c sorvane-cli -s f -l file -r -F -d '...'"; -r and -x
// mark a value.
Options fishCompletes(const std::string& script)
{
    static const std::regex line("^complete -c sorvane-cli (?:-s (\\S) )?-l ([a-z0-9-]+)( -[rx])?");
    return eachLine(script, line, [](const std::smatch& m, std::string& name) {
        name = "--" + m[2].str();
        return Told{m[1].matched ? m[1].str()[0] : '\0', m[3].matched};
    });
}

// bash: the words of "compgen -W '...'" are the options; those of a "case
// $prev" label ("-f | --file)") take a value, and a short form before a
// long one there is its short form.
Options bashWords(const std::string& script)
{
    Options options;
    const std::size_t words = script.find("compgen -W '");
    EXPECT_NE(words, std::string::npos);
    const std::size_t start = words + 12;
    std::istringstream list(script.substr(start, script.find('\'', start) - start));
    for (std::string word; list >> word;)
        options[word] = Told{};
    static const std::regex label("^\\s*(-[^)]*)\\)\\s*$");
    std::istringstream lines(script);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (!std::regex_search(l, m, label))
            continue;
        std::istringstream forms(m[1].str());
        char letter = '\0';
        for (std::string form; forms >> form;) {
            if (form == "|")
                continue;
            if (form.compare(0, 2, "--") != 0) {
                letter = form.size() == 2 ? form[1] : '?';
                continue;
            }
            Told& told = options[form];
            told.value = true;
            told.letter = letter;
            letter = '\0';
        }
    }
    return options;
}

} // namespace

TEST(CliOptionPlaces, EachPlaceNamesTheOptionsOfTheTable)
{
    // --help is this build's; the other places are written for the Linux
    // build, which has every option (the Windows build leaves some out).
    struct Place {
        const char* what;
        Options options;
        bool lettersOfValues = false;
        bool again = false;
        bool thisBuild = false;
    } places[] = {
        {"--help", helpLines(sorvane::cli::usage("sorvane-cli", "bak", "*.php")), false, false, true},
        {"--help in English", helpLines(readFile(std::string(SORVANE_TEST_DATA) + "/usage.en.txt"))},
        {"README.md", helpLines(readmeList())},
        {"dist/man/sorvane-cli.1.scd", manItems(source("dist/man/sorvane-cli.1.scd"))},
        {"dist/completion/zsh/_sorvane-cli", zshSpecs(source("dist/completion/zsh/_sorvane-cli")), false,
         true},
        {"dist/completion/fish/sorvane-cli.fish",
         fishCompletes(source("dist/completion/fish/sorvane-cli.fish"))},
        // bash completes the long forms only; short forms show where a value follows.
        {"dist/completion/bash/sorvane-cli", bashWords(source("dist/completion/bash/sorvane-cli")), true},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        EXPECT_EQ(shown(place.options),
                  shown(fromTable(place.lettersOfValues, place.again, place.thisBuild)));
    }
}

// Each short form and long name of the table is one option's alone, and a
// long name is "--" and lower-case words joined by "-".
TEST(CliOptionPlaces, TheTableNamesEachOptionOnce)
{
    std::map<char, std::string> letters;
    std::map<std::string, int> names;
    static const std::regex longName("--[a-z0-9]+(-[a-z0-9]+)*");
    for (const sorvane::cli::OptionSpec& spec : sorvane::cli::optionTable()) {
        EXPECT_TRUE(std::regex_match(spec.name, longName)) << spec.name;
        EXPECT_EQ(++names[spec.name], 1) << spec.name;
        EXPECT_EQ(sorvane::cli::findOption(spec.name), &spec);
        if (spec.letter != '\0') {
            EXPECT_TRUE(letters.emplace(spec.letter, spec.name).second) << spec.name;
            EXPECT_EQ(sorvane::cli::findOption(std::string{'-', spec.letter}), &spec);
        }
    }
}
