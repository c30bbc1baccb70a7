#include "cli/exclude_file.h"

#include "text/encoding.h"
#include "text/texts.h"

namespace sorvane::cli {

namespace {

// A pattern file is a short text; anything this long is not one.
constexpr std::size_t kMaxSize = 1 << 20;

// Appends the globs of the pattern file `fileName`; returns the usage error
// for a line that takes an exclusion back, or an empty text.
std::string appendGlobs(const std::string& fileName, const std::string& content,
                        std::vector<std::string>& globs)
{
    std::size_t start = 0;
    for (std::size_t lineNumber = 1; start < content.size(); ++lineNumber) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (isNegated(line))
            return text::cli::negatedExclude(text::shownPath(fileName) + ":" + std::to_string(lineNumber),
                                             text::shownPath(line));
        if (!line.empty() && line[0] != '#')
            globs.push_back(std::move(line));
        start = end + 1;
    }
    return std::string();
}

} // namespace

bool isNegated(const std::string& glob)
{
    return !glob.empty() && glob[0] == '!';
}

std::string readExcludeFiles(const fsys::FileServices& services, const std::vector<std::string>& fileNames,
                             std::vector<std::string>& globs)
{
    for (const std::string& name : fileNames) {
        const std::optional<std::string> content =
            services.readPrefix(services.openNamedFile(name), kMaxSize + 1).bytes;
        if (!content || content->size() > kMaxSize)
            return text::cli::unreadableExcludeFile(name);
        std::string error = appendGlobs(name, *content, globs);
        if (!error.empty())
            return error;
    }
    return std::string();
}

} // namespace sorvane::cli
