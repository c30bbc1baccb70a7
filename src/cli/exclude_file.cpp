#include "cli/exclude_file.h"

#include "text/texts.h"

namespace sorvane::cli {

namespace {

// A pattern file is a short text; anything this long is not one.
constexpr std::size_t kMaxSize = 1 << 20;

void appendGlobs(const std::string& content, std::vector<std::string>& globs)
{
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            globs.push_back(std::move(line));
        start = end + 1;
    }
}

} // namespace

std::string readExcludeFiles(const fsys::FileServices& services, const std::vector<std::string>& fileNames,
                             std::vector<std::string>& globs)
{
    for (const std::string& name : fileNames) {
        const std::optional<std::string> content =
            services.readPrefix(services.openNamedFile(name), kMaxSize + 1).bytes;
        if (!content || content->size() > kMaxSize)
            return text::cli::unreadableExcludeFile(name);
        appendGlobs(*content, globs);
    }
    return std::string();
}

} // namespace sorvane::cli
