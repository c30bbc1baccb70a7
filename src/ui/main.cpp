#include <QApplication>
#include <QIcon>
#include <QScreen>

#include "run/texts.h"
#include "ui/mainUnit.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sorvane"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(sorvane::text::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(SORVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvane"));

    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/sorvane-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    sorvane::ui::TmainForm form;
    // Centred on the screen when first shown.
    if (const QScreen* screen = form.screen())
        form.move(screen->availableGeometry().center() - form.rect().center());
    form.show();
    return QApplication::exec();
}
