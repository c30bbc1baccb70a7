/*
 * Turns the run's observer calls into status texts, so a front end only has to supply setStatus.
 * Each new text replaces the last, and busy_ decides whether a changed input may empty the line.
 */
#include "window/run_window.h"

#include "text/encoding.h"
#include "text/texts.h"

namespace sorvane::window {

void RunWindow::setBusy(bool busy)
{
    // Set before the button changes, so code reached from setSearchEnabled already sees the new
    // state.
    busy_ = busy;
    setSearchEnabled(!busy);
}

void RunWindow::inputChanged()
{
    if (!busy_)
        setStatus(std::string());
}

void RunWindow::fileFound(const std::string& path)
{
    setStatus(foundStatusText(path));
}

std::string RunWindow::foundStatusText(const std::string& path)
{
    return text::shownPath(path);
}

void RunWindow::fileUnreadable(const std::string& path, const std::string& reason)
{
    setStatus(text::unreadableText(text::shownPath(path), reason));
}

void RunWindow::fileTooLarge(const std::string& path)
{
    setStatus(text::tooLargeText(text::shownPath(path)));
}

void RunWindow::folderUnreadable(const std::string& path, const std::string& reason)
{
    setStatus(text::unreadableFolderText(text::shownPath(path), reason));
}

} // namespace sorvane::window
