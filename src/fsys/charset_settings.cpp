#include "fsys/charset_settings.h"

#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/editorconfig.h"
#include "fsys/io_error.h"

namespace sorvane::fsys {

namespace {

constexpr char kSettingsName[] = ".editorconfig";

using Rules = std::shared_ptr<const base::CharsetRules>;

// A settings file with sections that set a charset, where it stands, and the
// next such file above it that applies. It stands in the folder `below`
// above `base` (`below` names the folders from there down to `base`, each
// followed by "/"; empty for base's own settings).
struct Link {
    Rules rules;
    const Folder* base = nullptr;
    std::string below;
    const Link* up = nullptr;
};

// What applies to the files of one folder: the nearest settings file that
// sets a charset (the others follow through Link::up), and whether one of
// the settings files on the way has a syntax error.
struct Chain {
    const Link* nearest = nullptr;
    bool broken = false;
};

// The settings are read through the run's own folders (FileServices::
// readSmallFile: never a link, never waiting on a pipe, at most
// kMostSettingsBytes) and parsed here; nothing is written anywhere.
//
// Each folder's chain is its parent's chain and its own settings file, made
// once and shared: a folder costs one read of its settings file, and a file
// costs a match of its path against the sections that set a charset on its
// way up, the deepest and last first, until one matches. Each settings file
// is parsed once, however many folders hold it (one file under many hard
// links is one file), and only its charset sections are kept.
class ParsedSettings final : public CharsetSettings {
public:
    explicit ParsedSettings(const FileServices& services) : services_(services) {}

    bool wantsMark(const FileRef& file) override
    {
        if (!file.folder)
            return false;
        const Chain chain = chainOf(file.folder);
        if (chain.broken)
            return false;
        PathUp up(file);
        for (const Link* link = chain.nearest; link; link = link->up) {
            const auto& sections = link->rules->sections;
            std::optional<std::string_view> path;
            for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
                if (section->glob.nameOnly()) {
                    if (section->glob.matches(file.name))
                        return section->mark;
                    continue;
                }
                if (!path)
                    path = up.below(link->base);
                if (!path->empty() && section->glob.matches(link->below, *path))
                    return section->mark;
            }
        }
        return false;
    }

private:
    struct Known {
        FolderPtr folder; // kept, so that no other folder takes its address
        Chain chain;
    };

    // A file's path below the folders above it, made from its name upwards
    // only as far as asked: each folder's name is put once in front of what
    // is there (the text is kept at the end of a buffer that grows to the
    // left), so a file costs the length of its path, however many settings
    // files on the way ask for it.
    class PathUp {
    public:
        explicit PathUp(const FileRef& file) : file_(file) {}

        // The path below `base`, a folder at or above the file's; empty when
        // it is not one.
        std::string_view below(const Folder* base)
        {
            if (!top_) {
                top_ = file_.folder.get();
                prepend(file_.name);
            }
            while (top_ != base) {
                const Folder* parent = top_->parent().get();
                if (!parent)
                    return std::string_view();
                prepend("/");
                prepend(top_->name());
                top_ = parent;
            }
            return std::string_view(buffer_).substr(begin_);
        }

    private:
        void prepend(std::string_view text)
        {
            if (text.size() > begin_) {
                const std::size_t used = buffer_.size() - begin_;
                std::string grown(2 * (used + text.size()) + 64, '\0');
                const std::size_t start = grown.size() - used;
                grown.replace(start, used, buffer_, begin_, used);
                buffer_.swap(grown);
                begin_ = start;
            }
            begin_ -= text.size();
            buffer_.replace(begin_, text.size(), text);
        }

        const FileRef& file_;
        const Folder* top_ = nullptr; // the folder the text is below
        std::string buffer_;
        std::size_t begin_ = 0;
    };

    // The chain of `folder`, made for it and for each folder above it that
    // has none yet (without recursion: a tree may be deep).
    Chain chainOf(const FolderPtr& folder)
    {
        std::vector<FolderPtr> way;
        Chain above;
        for (FolderPtr at = folder; at; at = at->parent()) {
            const auto found = known_.find(at.get());
            if (found != known_.end()) {
                above = found->second.chain;
                break;
            }
            way.push_back(at);
        }
        for (auto step = way.rbegin(); step != way.rend(); ++step) {
            const FolderPtr& next = *step;
            if (!next->parent())
                above = chainAbove(*next);
            above = extend(above, rulesOf(*next), next.get(), std::string());
            known_[next.get()] = Known{next, above};
        }
        return above;
    }

    // `chain` with the settings `rules` of a folder below it.
    Chain extend(Chain chain, const Rules& rules, const Folder* base, std::string below)
    {
        if (!rules)
            return chain;
        if (rules->root)
            chain = Chain{};
        chain.broken = chain.broken || rules->broken;
        if (!rules->sections.empty())
            chain.nearest = &links_.emplace_back(Link{rules, base, std::move(below), chain.nearest});
        return chain;
    }

    // For a folder the user named: the chain of the folders above it, from
    // the root of the file system down, each opened from the one above as
    // the run opens folders, with its settings read there. Broken (no file
    // has a setting) when that way does not end at the named folder (it was
    // moved meanwhile) or cannot be told.
    Chain chainAbove(const Folder& named)
    {
        const std::optional<std::vector<std::string>> names = services_.placeOf(named);
        std::size_t first = 0;
        FolderPtr at = names ? rootOf(*names, first) : nullptr;
        Chain chain;
        for (std::size_t k = first; at && k < names->size(); ++k) {
            const Rules rules = rulesOf(*at);
            std::string below;
            if (rules && !rules->sections.empty()) {
                for (std::size_t i = k; i < names->size(); ++i)
                    below += (*names)[i] + "/";
            }
            chain = extend(chain, rules, &named, std::move(below));
            at = services_.openSubfolder(at, (*names)[k]).folder;
        }
        if (!at || !(at->id() == named.id()))
            return Chain{nullptr, true};
        return chain;
    }

    // The root of the file system that the names of placeOf start from, and
    // in `first` the first of them below it. On Windows the first name is the
    // volume ("C:", "\\server\share"), whose root is a folder of its own.
    FolderPtr rootOf(const std::vector<std::string>& names, std::size_t& first)
    {
#ifdef _WIN32
        if (names.empty())
            return nullptr;
        first = 1;
        return services_.openNamedFolder(names.front() + "\\").folder;
#else
        (void)names;
        first = 0;
        return services_.openNamedFolder("/").folder;
#endif
    }

    // The charset settings of `folder`'s settings file, parsed once per
    // file; null when it has none that count.
    Rules rulesOf(const Folder& folder)
    {
        const SmallFile small = services_.readSmallFile(folder, kSettingsName, kMostSettingsBytes);
        const std::optional<std::string>& bytes = small.bytes;
        const FileId& id = small.id;
        if (!bytes)
            return nullptr;
        const auto found = parsed_.find(id);
        if (found != parsed_.end())
            return found->second;
        auto rules = std::make_shared<base::CharsetRules>(base::parseCharsetRules(*bytes));
        Rules kept;
        if (!rules->sections.empty() || rules->root || rules->broken) {
            if (!rules->sections.empty()) {
                keptBytes_ += rules->bytes();
                if (keptBytes_ > kMostKeptSettingsBytes)
                    throw IoError("read", folder.pathOf(kSettingsName), kErrorTooLarge);
            }
            kept = std::move(rules);
        }
        parsed_.emplace(id, kept);
        return kept;
    }

    struct IdHash {
        std::size_t operator()(const FileId& id) const noexcept
        {
            return std::hash<std::uint64_t>()(id.inode * 31 + id.device);
        }
    };
    struct IdEqual {
        bool operator()(const FileId& a, const FileId& b) const noexcept { return a == b; }
    };

    const FileServices& services_;
    std::unordered_map<const Folder*, Known> known_;
    std::unordered_map<FileId, Rules, IdHash, IdEqual> parsed_;
    std::deque<Link> links_;
    std::size_t keptBytes_ = 0;
};

} // namespace

bool charsetSettingsBuilt()
{
    return true;
}

std::unique_ptr<CharsetSettings> makeCharsetSettings(const FileServices& services)
{
    return std::make_unique<ParsedSettings>(services);
}

} // namespace sorvane::fsys
