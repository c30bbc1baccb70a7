#pragma once

#include <QFont>
#include <QStringList>

namespace sorvane::ui {

// A font `pixelSize` pixels high (at 96 dpi) in the first of `families` that
// the system has; the later names stand in where the first is missing (left
// to the font configuration, a missing family may become a much wider one).
QFont uiFont(int pixelSize, const QStringList& families);

// The window's text font (Tahoma or what stands in for it).
QFont tahoma(int pixelSize);

// The font of the title and the about panel's heading (MS Sans Serif or what stands in for it).
QFont sansSerif(int pixelSize);

} // namespace sorvane::ui
