/*
 * Checks wildcard matching of one pattern against a whole name, then of a semicolon-separated list
 * of patterns, and last the cost of a pattern with many stars.
 */
#include "base/pattern.h"

#include <gtest/gtest.h>

using sorvane::base::matchesPattern;
using sorvane::base::PatternList;

TEST(Pattern, MatchesLikeTheTypesBox)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.php", "index.php", true},
        {"*.php", "index.PHP", true},   // letters ignore case
        {"*.php", "index.php5", false}, // the pattern is anchored at the end
        {"*.php", ".php", true},        // "*" may match nothing
        {"*.php", "php", false},        // shorter than what must follow the star
        {"*", "index.php", true},
        {"*.php", "a.php.bak", false},
        {"*.php", "x.php.backup.php", true},
        {"?.php", "a.php", true},
        {"?.php", "ab.php", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"*a*b*c", "xxaxxbxxc", true},
        {"*a*b*c", "xxaxxbxx", false},
        {"*.ПХП", "x.пхп", false}, // only ASCII letters fold
        {"*.ПХП", "x.ПХП", true},
        {"a**b", "ab", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(Pattern, ListSplitsOnSemicolonsAndIgnoresBlankItems)
{
    // Splitting gives "*.php", " *.inc ", an empty piece and a blank tail; trimming the blanks and
    // dropping what is then empty leaves two items.
    PatternList list("*.php; *.inc ;;  ");
    ASSERT_EQ(list.items(), (std::vector<std::string>{"*.php", "*.inc"}));
    EXPECT_TRUE(list.matches("a.INC"));
    EXPECT_TRUE(list.matches("a.php"));
    EXPECT_FALSE(list.matches("a.js"));
    // A list without items matches nothing, so an empty list is not a short way to write "*".
    EXPECT_TRUE(PatternList("").empty());
    EXPECT_FALSE(PatternList("").matches("a.php"));
}

TEST(Pattern, HostilePatternStaysFast)
{
    // Exponential backtracking would never finish this.
    std::string name(5000, 'a');
    // The name has no b, so the match can only fail, which is where a matcher that retries each
    // star's split does the most work.
    EXPECT_FALSE(matchesPattern("*a*a*a*a*a*a*a*a*a*a*b", name));
}
