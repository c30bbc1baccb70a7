// What makes the window easier to use: Enter in a box, the status bar's tool
// tip, and texts that stand out from their background. A fresh window per test.

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

#include "text/texts.h"
#include "ui/main_window.h"
#include "ui/status_panel.h"
#include "window_fixture.h"

namespace {

// The contrast ratio of two colours as the accessibility guidelines count it.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What small text needs to be read with ease.
constexpr double kReadableContrast = 4.5;

} // namespace

class WindowComfortTest : public WindowFixture {
    Q_OBJECT

private:
    // Asks the status bar for its tool tip, as hovering the mouse does.
    void hoverStatusBar()
    {
        auto* bar = find<sorvane::ui::StatusPanel>("statusBar");
        const QPoint at = bar->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &help);
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() { QVERIFY(openWindow()); }

    void cleanup()
    {
        QToolTip::hideText();
        form_.reset();
    }

    void enterInABoxPressesTheProcessButton_data()
    {
        QTest::addColumn<QString>("box");
        for (const char* name : {"fileNameEdt", "dirNameEdt", "filesType", "backupFilesExt"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // With nothing named, a press of the button shows the validation box.
    void enterInABoxPressesTheProcessButton()
    {
        QFETCH(QString, box);
        auto* edit = form_->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter); // the keypad's
        QCOMPARE(dialogs_->boxes.size(), std::size_t{2});
        QCOMPARE(dialogs_->boxes[0].caption, std::string(sorvane::text::kValidationCaption));
    }

    // During a run the button is disabled, and so is Enter.
    void enterDoesNothingWhileTheButtonIsDisabled()
    {
        form_->setSearchEnabled(false);
        auto* edit = find<QLineEdit>("dirNameEdt");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dialogs_->boxes.empty());
    }

    void statusBarShowsItsFullTextAsToolTipWhenCutShort()
    {
        const QString longText = QStringLiteral("Файл /srv/www/") + QStringLiteral("vendor/").repeated(40) +
                                 QStringLiteral("index.php успешно изменен");
        form_->setStatus(longText.toStdString());
        hoverStatusBar();
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), longText);

        // A text that fits needs no tool tip, and the old one goes.
        form_->setStatus("Найдено 3 файла в 2 каталогах");
        hoverStatusBar();
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void questionMarkStandsOutFromTheHeader()
    {
        auto* mark = find<QWidget>("aboutLink");
        const QColor text = mark->palette().color(QPalette::Active, QPalette::WindowText);
        const QColor header = find<QWidget>("header")->palette().color(QPalette::Active, QPalette::Window);
        QVERIFY2(contrast(text, header) >= kReadableContrast,
                 qPrintable(QString::number(contrast(text, header))));
    }

    void greyedExtensionTextStaysReadable()
    {
        auto* backup = find<QWidget>("makeBackup");
        QTest::mouseClick(backup, Qt::LeftButton, {}, backup->rect().center());
        auto* ext = find<QLineEdit>("backupFilesExt");
        QVERIFY(!ext->isEnabled());
        const QColor text = ext->palette().color(QPalette::Disabled, QPalette::Text);
        const QColor base = ext->palette().color(QPalette::Disabled, QPalette::Base);
        QVERIFY2(contrast(text, base) >= kReadableContrast,
                 qPrintable(QString::number(contrast(text, base))));
    }
};

QTEST_MAIN(WindowComfortTest)
#include "window_comfort_test.moc"
