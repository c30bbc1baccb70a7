/*
 * Holds the windows' shared decisions as functions that keep no state between calls. Both picker
 * starts and the check of the picker's result go through withoutTrailingSeparator, so they shorten
 * a folder's text by the same rule.
 */
#include "run/window_logic.h"

#include "fsys/fsys.h"
#include "run/texts.h"

namespace sorvane::run {

ControlDefaults controlDefaults()
{
    // The struct has no initialisers, so each bool must be set here or it would be indeterminate;
    // the strings not set stay empty.
    ControlDefaults d;
    d.types = text::kDefaultTypes;
    d.makeBackup = true;
    d.backupExt = text::kDefaultBackupExtension;
    d.makeReport = false;
    d.aboutShown = false;
    d.searchEnabled = true;
    return d;
}

AboutContent aboutContent()
{
    AboutContent about;
    about.greeting = "Спасибо проектам с открытым кодом:";
    about.acknowledgements = {{
        {"The Qt Project", "Qt", "www.qt.io"},
        {"Cross-platform Make", "CMake", "cmake.org"},
        {"Google Test", "GoogleTest", "github.com/google/googletest"},
        {"GNU Compiler Collection", "GCC", "gcc.gnu.org"},
        {"Debian GNU/Linux", "Debian", "www.debian.org"},
    }};
    about.authorHeading = "Автор:";
    about.author = {"Участники проекта Sorvane", "the Sorvane contributors", ""};
    about.date = "Декабрь 2026";
    return about;
}

std::string withoutTrailingSeparator(const std::string& text)
{
    // Removes one separator at most: with "/" as separator, "/srv//" becomes "/srv/".
    if (text.size() > 1 && text.back() == fsys::kSeparator)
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
    // `chosen` is tested first because the later conditions dereference it. With "/srv/" in the
    // box, choosing "/srv" changes nothing.
    if (!chosen || chosen->empty() || *chosen == boxText || *chosen == withoutTrailingSeparator(boxText))
        return std::nullopt;
    return chosen;
}

DropTarget dropTargetFor(const std::string& path)
{
    return fsys::isDir(path) ? DropTarget::dirBox : DropTarget::fileBox;
}

double progressFraction(std::size_t done, std::size_t total)
{
    if (total == 0)
        return 0.0;
    // Caps the result at 1 should `done` exceed `total`.
    if (done >= total)
        return 1.0;
    // Without the casts integer division would give 0 for 3 of 4 instead of 0.75.
    return static_cast<double>(done) / static_cast<double>(total);
}

} // namespace sorvane::run
