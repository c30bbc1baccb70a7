#pragma once

#include <string>

namespace sorvane::cli {

// The usage error for a --types text with a pattern that cannot mean what was
// typed, or an empty text. Such a pattern would take no file, and a run or a
// --check over a tree would end as if the tree had none, so it is refused
// before anything is walked:
// - globs joined by a comma or a blank ("*.php,*.phtml", "*.php *.phtml");
// - globs in braces ("{*.php,*.phtml}"): nothing expands them;
// - a word without "*", "?" or a dot ("php"): the name of a file, not a type.
// The message names the ";" that separates patterns and the --types text the
// pattern most likely meant.
std::string typesMistake(const std::string& types);

// What a pattern that took no file may have meant: "*.php" for ".php" (a
// dot and no wildcard), otherwise empty.
std::string unmatchedTypeSuggestion(const std::string& pattern);

} // namespace sorvane::cli
