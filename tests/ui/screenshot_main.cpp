// Shows the main window at its defaults (and, with --about, with its about
// panel shown) and saves a picture of it. tools/screenshot runs it on a
// virtual X display.

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

#include "ui/main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Sorvane"));
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PNG file to write"));
    QCommandLineOption about(QStringLiteral("about"), QStringLiteral("show the about panel"));
    parser.addOption(about);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fputs("usage: ui_screenshot [--about] OUTPUT.png\n", stderr);
        return 2;
    }
    const QString output = parser.positionalArguments().constFirst();

    sorvane::ui::MainWindow form;
    form.show();
    if (parser.isSet(about))
        form.aboutLinkClick();
    int status = 0;
    // Once the window has been painted for real.
    QTimer::singleShot(500, [&] {
        if (!form.grab().save(output)) {
            std::fprintf(stderr, "ui_screenshot: cannot write %s\n", qPrintable(output));
            status = 1;
        }
        QApplication::quit();
    });
    QApplication::exec();
    return status;
}
