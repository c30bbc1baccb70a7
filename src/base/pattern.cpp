#include "base/pattern.h"

namespace sorvane::base {

namespace {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isBlank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A star and then no other wildcard, as "*.php": the name must end with the
// rest. Most patterns are of this kind, and each file is matched.
bool isStarThenTail(std::string_view pattern)
{
    return !pattern.empty() && pattern[0] == '*' && pattern.find_first_of("*?", 1) == std::string_view::npos;
}

bool endsWithFolded(std::string_view name, std::string_view tail)
{
    if (name.size() < tail.size())
        return false;
    const std::string_view end = name.substr(name.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (foldAscii(tail[i]) != foldAscii(end[i]))
            return false;
    }
    return true;
}

} // namespace

PatternList::PatternList(std::string_view semicolonSeparated)
{
    std::size_t start = 0;
    while (start <= semicolonSeparated.size()) {
        std::size_t end = semicolonSeparated.find(';', start);
        if (end == std::string_view::npos)
            end = semicolonSeparated.size();
        std::string_view item = semicolonSeparated.substr(start, end - start);
        // Surrounding blanks are an artefact of typing "*.php; *.inc"; no real
        // pattern begins or ends with one.
        std::size_t first = item.find_first_not_of(" \t");
        if (!isBlank(item)) {
            std::size_t last = item.find_last_not_of(" \t");
            patterns_.emplace_back(item.substr(first, last - first + 1));
            tails_.push_back(isStarThenTail(patterns_.back()));
        }
        start = end + 1;
    }
}

bool PatternList::matches(std::string_view name) const
{
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (tails_[i] ? endsWithFolded(name, std::string_view(patterns_[i]).substr(1))
                      : matchesPattern(patterns_[i], name))
            return true;
    }
    return false;
}

// Iterative glob matching with single-star backtracking: linear in practice and
// never recursive, so a hostile pattern cannot exhaust the stack.
bool matchesPattern(std::string_view pattern, std::string_view name)
{
    if (isStarThenTail(pattern))
        return endsWithFolded(name, pattern.substr(1));
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || foldAscii(pattern[p]) == foldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace sorvane::base
