/*
 * Swaps the process-wide translator and default locale so that Qt's own texts follow the program's
 * language.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "text/translation.h"

namespace sorvane::ui {

bool useWindowLanguageInQt()
{
    // Static because Qt keeps only a pointer to an installed translator; a local one would
    // uninstall itself on return.
    static QTranslator translator;
    QCoreApplication::removeTranslator(&translator);

    const QLocale locale(QString::fromStdString(text::currentLanguage()));
    QLocale::setDefault(locale);
    if (locale.language() == QLocale::English)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // On failure the earlier translator is already removed and the default locale already changed.
    if (!translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qWarning("sorvane: no Qt translations for %s in %s", qPrintable(locale.name()), qPrintable(folder));
        return false;
    }
    QCoreApplication::installTranslator(&translator);
    return true;
}

} // namespace sorvane::ui
