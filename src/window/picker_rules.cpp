#include "window/picker_rules.h"

#include "base/separator.h"

namespace sorvane::window {

std::string withoutTrailingSeparator(const std::string& text)
{
    // With "/" as the separator, "/srv/" gives "/srv", "/srv//" gives "/srv/", and "/" fails the
    // size test and stays.
    if (text.size() > 1 && text.back() == base::kSeparator)
        return text.substr(0, text.size() - 1);
    return text;
}

std::string filePickerStart(const std::string& boxText)
{
    return withoutTrailingSeparator(boxText);
}

std::string folderPickerStart(const std::string& boxText, const std::string& currentDir)
{
    if (boxText.empty())
        return currentDir;
    return withoutTrailingSeparator(boxText);
}

std::optional<std::string> folderPickerResult(const std::string& boxText,
                                              const std::optional<std::string>& chosen)
{
    if (!chosen || chosen->empty() || *chosen == boxText || *chosen == withoutTrailingSeparator(boxText))
        return std::nullopt;
    return chosen;
}

DropTarget dropTargetFor(const fsys::FileServices& services, const std::string& path)
{
    return services.kindOf(path).kind == fsys::NameKind::folder ? DropTarget::dirBox : DropTarget::fileBox;
}

} // namespace sorvane::window
