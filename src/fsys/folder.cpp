#include "fsys/file_services.h"

#include <vector>

#include "fsys/fsys.h"

namespace sorvane::fsys {

Folder::~Folder()
{
    // Letting go of the last folder of a deep chain would release its parent
    // from within this destructor, that one its own, and so on: one stack
    // frame a level. Each parent that nobody else holds is let go here, one
    // after the other, with its own parent taken out first.
    std::shared_ptr<const Folder> next = std::move(parent_);
    while (next && next.use_count() == 1) {
        std::shared_ptr<const Folder> above = std::move(next->parent_);
        next.reset();
        next = std::move(above);
    }
}

std::string Folder::path() const
{
    return pathOf({});
}

std::string Folder::pathOf(std::string_view name) const
{
    std::string out;
    writePathOf(name, out);
    return out;
}

void Folder::writePathOf(std::string_view name, std::string& out) const
{
    // Sized first, then filled from the end: no list of the chain is kept.
    std::size_t size = name.empty() ? 0 : 1 + name.size();
    for (const Folder* f = this; f; f = f->parent_.get())
        size += f->name_.size() + (f->parent_ ? 1 : 0);
    out.assign(size, base::kSeparator);
    std::size_t end = size;
    if (!name.empty()) {
        end -= name.size();
        name.copy(&out[end], name.size());
        --end; // the separator already there
    }
    for (const Folder* f = this; f; f = f->parent_.get()) {
        end -= f->name_.size();
        f->name_.copy(&out[end], f->name_.size());
        if (f->parent_)
            --end; // the separator already there
    }
}

std::string BackupPlace::path() const
{
    std::string out = dir ? dir->path() : std::string();
    for (const std::string& folder : folders)
        out += base::kSeparator + folder;
    return out + base::kSeparator + name;
}

} // namespace sorvane::fsys
