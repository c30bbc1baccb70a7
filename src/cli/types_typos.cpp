#include "cli/types_typos.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/pattern.h"
#include "text/encoding.h"
#include "text/texts.h"

namespace sorvane::cli {

namespace {

bool hasWildcard(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

// The pieces of `text` between any of the bytes of `separators`, empty ones left out.
std::vector<std::string> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A word without "*", "?" or a dot: the name of a file, not a type.
bool isBare(std::string_view text)
{
    return text.find_first_of("*?.") == std::string_view::npos;
}

// What a piece of a mistyped pattern most likely meant: "*.php" for "php".
std::string meant(const std::string& piece)
{
    return isBare(piece) ? "*." + piece : piece;
}

// Globs typed with a comma or a blank between them: two pieces or more, with
// a comma (which no name pattern holds) or with blanks between pieces that
// each look like a glob or are bare words (a name may hold a blank:
// "my file.php" is taken as it is).
bool separatedWrongly(const std::string& pattern, std::vector<std::string>& pieces)
{
    pieces = split(pattern, ", \t");
    if (pieces.size() < 2)
        return false;
    if (pattern.find(',') != std::string::npos || isBare(pattern))
        return true;
    for (const std::string& piece : pieces) {
        if (!hasWildcard(piece) && piece[0] != '.')
            return false;
    }
    return true;
}

// "{*.php,*.phtml}": braces around globs separated by commas.
bool inBraces(const std::string& pattern, std::vector<std::string>& pieces)
{
    const std::size_t open = pattern.find('{');
    const std::size_t close = pattern.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        pattern.find(',', open) > close)
        return false;
    // What stands before and after the braces goes with each choice: "*.{php,inc}".
    const std::string before = pattern.substr(0, open);
    const std::string after = pattern.substr(close + 1);
    for (const std::string& choice :
         split(std::string_view(pattern).substr(open + 1, close - open - 1), ", \t"))
        pieces.push_back(before + choice + after);
    return !pieces.empty();
}

// `items` with the one at `index` replaced by what `pieces` meant, each glob
// once, joined by ";".
std::string suggestion(const std::vector<std::string>& items, std::size_t index,
                       const std::vector<std::string>& pieces)
{
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (const std::string& piece : i == index ? pieces : std::vector<std::string>{items[i]}) {
            const std::string glob = i == index ? meant(piece) : piece;
            if (std::find(chosen.begin(), chosen.end(), glob) == chosen.end())
                chosen.push_back(glob);
        }
    }
    std::string out;
    for (const std::string& glob : chosen)
        out += (out.empty() ? "" : ";") + glob;
    return text::shownPath(out);
}

} // namespace

std::string typesMistake(const std::string& types)
{
    const base::PatternList patterns(types);
    const std::vector<std::string>& items = patterns.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        const std::string shown = text::shownPath(item);
        std::vector<std::string> pieces;
        if (inBraces(item, pieces))
            return text::cli::typesInBraces(shown, suggestion(items, i, pieces));
        if (separatedWrongly(item, pieces))
            return text::cli::typesSeparatedWrongly(shown, suggestion(items, i, pieces));
        if (isBare(item))
            return text::cli::typesWithoutWildcard(shown, suggestion(items, i, {item}));
    }
    return std::string();
}

std::string unmatchedTypeSuggestion(const std::string& pattern)
{
    if (pattern.size() > 1 && pattern[0] == '.' && !hasWildcard(pattern))
        return "*" + pattern;
    return std::string();
}

} // namespace sorvane::cli
