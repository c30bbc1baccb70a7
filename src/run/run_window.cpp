/*
 * Escapes each found path before it becomes status text, so a line break in a name shows as "\n".
 */
#include "run/run_window.h"

#include "run/encoding.h"

namespace sorvane::run {

void RunWindow::fileFound(const std::string& path)
{
    setStatus(text::shownPath(path));
}

} // namespace sorvane::run
