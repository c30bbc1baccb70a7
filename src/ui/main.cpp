#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

#include "base/version.h"
#include "console/console.h"
#include "fsys/interrupt.h"
#include "text/texts.h"
#include "window/window_args.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"

namespace {

using sorvane::window::WindowArgs;

constexpr char kProgram[] = "sorvane";

// A usage error goes to standard error, and to a message box as well when no
// terminal shows standard error (a start from the desktop or a file manager).
int usageError(const std::string& error)
{
    const std::string text =
        std::string(kProgram) + ": " + error + "\n" + sorvane::text::cli::seeHelp(kProgram);
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!sorvane::console::stderrIsTerminal())
        QMessageBox::warning(nullptr, QString::fromUtf8(sorvane::text::kAppTitle),
                             QString::fromStdString(text));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // --help and --version answer before anything of the toolkit starts, so
    // they work without a display.
    const std::unique_ptr<sorvane::fsys::FileServices> services = sorvane::fsys::makeFileServices();
    const WindowArgs early =
        sorvane::window::parseWindowArgs(*services, sorvane::console::programArguments(argc, argv));
    if (early.action == WindowArgs::Action::help) {
        std::fputs(sorvane::text::window_args::usage(kProgram, true).c_str(), stdout);
        return 0;
    }
    if (early.action == WindowArgs::Action::version) {
        std::printf("%s %s\n", kProgram, sorvane::base::kVersion);
        return 0;
    }

    // Without a display the toolkit would abort; the command-line tool does
    // the same work there.
    const sorvane::window::DisplayEnvironment environment{
        std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")};
    if (sorvane::window::lacksDisplay(sorvane::console::programArguments(argc, argv), environment)) {
        std::fputs(sorvane::text::window_args::noDisplay(kProgram).c_str(), stderr);
        return 2;
    }

    QApplication app(argc, argv); // takes the toolkit's own options out of argv
    sorvane::ui::useWindowLanguageInQt();
    // A session that ends (SIGTERM, SIGHUP) leaves no temporary file behind.
    sorvane::fsys::removeTemporaryFilesOnInterrupt();
    QApplication::setApplicationName(QStringLiteral("sorvane"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(sorvane::text::kAppTitle));
    QApplication::setApplicationVersion(QString::fromUtf8(sorvane::base::kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvane"));

    const WindowArgs args =
        sorvane::window::parseWindowArgs(*services, sorvane::console::programArguments(argc, argv));
    if (args.action != WindowArgs::Action::openWindow)
        return usageError(args.error);

    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/sorvane-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    sorvane::ui::MainWindow form;
    form.openPaths(args.fileName, args.dirName);
    // Centred on the screen when first shown.
    if (const QScreen* screen = form.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    return QApplication::exec();
}
