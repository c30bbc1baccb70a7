/*
 * Picks a font by checking a list of families, in order of preference, against those installed.
 */
#include "ui/fonts.h"

#include <QFontDatabase>

namespace sorvane::ui {

QFont uiFont(int pixelSize, const QStringList& families)
{
    // Starts as the application's default font, whose family stays if nothing in the list is
    // installed.
    QFont font;
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : families) {
        // The first match wins, so the order of the list matters; case does not.
        if (installed.contains(family, Qt::CaseInsensitive)) {
            font.setFamily(family);
            break;
        }
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QFont tahoma(int pixelSize)
{
    return uiFont(pixelSize, {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
}

QFont sansSerif(int pixelSize)
{
    return uiFont(pixelSize, {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                              QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
}

} // namespace sorvane::ui
