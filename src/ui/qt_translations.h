#pragma once

// Qt's own texts (the buttons and labels of the file and folder pickers and
// of message boxes) in the language the window speaks (text::currentLanguage),
// from Qt's translations (Debian: qt6-translations-l10n).

namespace sorvane::ui {

// Installs the translator of Qt's texts for the language in use, replacing the
// one an earlier call installed, and makes that language QLocale's default.
// Returns false, with a warning, when Qt has no translations for it (English,
// Qt's own language, needs none).
bool useWindowLanguageInQt();

} // namespace sorvane::ui
