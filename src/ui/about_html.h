#pragma once

#include <QString>

#include "window/about_content.h"

namespace sorvane::ui {

// The about panel's content as rich text: one paragraph a line, the names in
// bold, every text escaped.
QString aboutHtml(const sorvane::window::AboutContent& about);

} // namespace sorvane::ui
