#pragma once

#include <QString>

#include "run/window_logic.h"

// The about panel's content as rich text: one paragraph a line, the names in
// bold, every text escaped.
QString aboutHtml(const sorvane::run::AboutContent& about);
