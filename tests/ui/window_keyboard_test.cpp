// The window from the keyboard alone, in English and in Russian: Tab reaches
// every control in reading order and shows where the focus is, Alt and a
// caption's marked letter reach its control, Space ticks a check box, Enter
// runs the job, Esc closes the about panel. A fresh window per test.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMap>
#include <QSet>
#include <QtTest>

#include <memory>

#include "start_in_locale.h"
#include "text/texts.h"
#include "window_fixture.h"

namespace {

// Every control that takes the focus, in the order that Tab goes through them.
const QStringList kTabOrder{"fileNameEdt", "fileNameEdtBtn", "dirNameEdt", "dirNameEdtBtn", "filesType",
                            "makeBackup",  "backupFilesExt", "makeReport", "searchBtn",     "aboutLink"};

// The letter that `caption` marks with "&", upper case; null when none.
QChar mnemonicOf(const QString& caption)
{
    const qsizetype at = caption.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < caption.size() ? caption[at + 1].toUpper() : QChar();
}

} // namespace

class WindowKeyboardTest : public WindowFixture {
    Q_OBJECT

private:
    QWidget* focused() { return QApplication::focusWidget(); }
    QString focusedName() { return focused() ? focused()->objectName() : QStringLiteral("(none)"); }

    // Alt and `letter`, as the keyboard gives them to the focused control.
    void pressAlt(QChar letter)
    {
        QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key(letter.toUpper().unicode()),
                            QString(letter.toLower()), Qt::AltModifier);
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void cleanupTestCase() { startIn("C"); }
    void init()
    {
        startIn("ru_RU.UTF-8");
        QVERIFY(openWindow());
    }
    void cleanup() { form_.reset(); }

    // Each control in turn, and back again with Shift+Tab; a focused control
    // looks other than it does without the focus.
    void tabWalksEveryControlInReadingOrder()
    {
        for (qsizetype i = 0; i <= kTabOrder.size(); ++i) {
            const QString& name = kTabOrder[i % kTabOrder.size()];
            QCOMPARE(focusedName(), name);
            QWidget* control = focused();
            const QImage withFocus = control->grab().toImage();
            QTest::keyClick(control, Qt::Key_Tab);
            QVERIFY2(control->grab().toImage() != withFocus, qPrintable(name + " shows no focus"));
        }
        QTest::keyClick(focused(), Qt::Key_Backtab);
        for (qsizetype i = kTabOrder.size(); i > 0; --i) {
            QCOMPARE(focusedName(), kTabOrder[i % kTabOrder.size()]);
            QTest::keyClick(focused(), Qt::Key_Backtab);
        }
        QCOMPARE(focusedName(), kTabOrder.first());
    }

    // A disabled extension box is passed over both ways.
    void tabPassesOverTheDisabledExtensionBox()
    {
        click(find<QCheckBox>("makeBackup"));
        QCOMPARE(focusedName(), QStringLiteral("makeBackup"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("makeReport"));
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focusedName(), QStringLiteral("makeBackup"));
    }

    void mnemonicsReachTheirControls_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("control"); // where the focus goes; empty: it stays
        QTest::addColumn<QString>("ticked");  // the check box that is ticked or cleared; or the run
        const struct {
            const char* english;
            const char* russian;
            const char* control;
            const char* ticked;
        } rows[] = {
            {"F", "Ф", "fileNameEdt", ""},
            {"D", "Д", "dirNameEdt", ""},
            {"T", "Т", "filesType", ""},
            {"B", "К", "makeBackup", "makeBackup"},
            {"R", "Ч", "makeReport", "makeReport"},
            {"P", "О", "", "run"},
        };
        for (const auto& row : rows) {
            QTest::addRow("English %s", row.english)
                << QByteArray("en_US.UTF-8") << QString::fromUtf8(row.english) << row.control << row.ticked;
            QTest::addRow("Russian %s", row.russian)
                << QByteArray("ru_RU.UTF-8") << QString::fromUtf8(row.russian) << row.control << row.ticked;
        }
    }

    // A label's letter takes the focus to its box; a check box's ticks or
    // clears it; the process button's runs the job (the validation box, with
    // nothing named).
    void mnemonicsReachTheirControls()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, letter);
        QFETCH(QString, control);
        QFETCH(QString, ticked);
        startIn(locale.constData());
        QVERIFY(openWindow());
        find<QWidget>("aboutLink")->setFocus(); // away from every box
        auto* check = form_->findChild<QCheckBox*>(control);
        const bool wasTicked = check && check->isChecked();

        pressAlt(letter[0]);
        QTRY_COMPARE(focusedName(), control.isEmpty() ? QStringLiteral("aboutLink") : control);
        if (check)
            QTRY_COMPARE(check->isChecked(), !wasTicked);
        if (ticked == QLatin1String("run"))
            QTRY_COMPARE(dialogs_->boxes.size(), std::size_t{1});
        else
            QCOMPARE(dialogs_->boxes.size(), std::size_t{0});
    }

    void mnemonicsAreAllDifferent_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("English") << QByteArray("en_US.UTF-8");
        QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8");
    }

    // Every label of a box, every check box and the button has a letter, and
    // no two share one.
    void mnemonicsAreAllDifferent()
    {
        QFETCH(QByteArray, locale);
        startIn(locale.constData());
        QVERIFY(openWindow());
        QStringList captions;
        for (const QLabel* label : form_->findChildren<QLabel*>())
            if (label->buddy())
                captions << label->text();
        for (const QAbstractButton* button : form_->findChildren<QAbstractButton*>())
            if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QPushButton*>(button))
                captions << button->text();
        QCOMPARE(captions.size(), qsizetype{6});
        QSet<QChar> letters;
        for (const QString& caption : captions) {
            QVERIFY2(!mnemonicOf(caption).isNull(), qPrintable(caption));
            letters.insert(mnemonicOf(caption));
        }
        QCOMPARE(letters.size(), captions.size());
    }

    void spaceTicksTheFocusedCheckBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("backup") << QStringLiteral("makeBackup");
        QTest::newRow("report") << QStringLiteral("makeReport");
    }

    void spaceTicksTheFocusedCheckBox()
    {
        QFETCH(QString, box);
        auto* check = find<QCheckBox>(box.toLatin1().constData());
        check->setFocus(Qt::TabFocusReason);
        const bool before = check->isChecked();
        QTest::keyClick(check, Qt::Key_Space);
        QCOMPARE(check->isChecked(), !before);
        QTest::keyClick(check, Qt::Key_Space);
        QCOMPARE(check->isChecked(), before);
    }

    void enterRunsTheJob_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("does"); // "run", "file picker", "folder picker", "about"
        const QMap<QString, QString> buttons{
            {"fileNameEdtBtn", "file picker"}, {"dirNameEdtBtn", "folder picker"}, {"aboutLink", "about"}};
        for (const QString& name : kTabOrder)
            QTest::newRow(qPrintable(name)) << name << buttons.value(name, QStringLiteral("run"));
    }

    // Enter presses the focused button ("...", "?"); anywhere else it presses
    // the process button: with nothing named, the validation box.
    void enterRunsTheJob()
    {
        QFETCH(QString, control);
        QFETCH(QString, does);
        QWidget* widget = find<QWidget>(control.toLatin1().constData());
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, Qt::Key_Return);
        QCOMPARE(dialogs_->boxes.size(), std::size_t{does == QLatin1String("run")});
        QCOMPARE(dialogs_->fileStarts.size(), std::size_t{does == QLatin1String("file picker")});
        QCOMPARE(dialogs_->folderStarts.size(), std::size_t{does == QLatin1String("folder picker")});
        QCOMPARE(find<QWidget>("aboutPnl")->isVisible(), does == QLatin1String("about"));
    }

    void theAboutPanelFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << QStringLiteral("aboutLink");
        QTest::newRow("Enter") << int(Qt::Key_Return) << QStringLiteral("aboutLink");
        QTest::newRow("Space") << int(Qt::Key_Space) << QStringLiteral("aboutLink");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << QStringLiteral("fileNameEdt");
    }

    // Space on the "?" shows the panel, which takes the keys; Esc, Enter or
    // Space hide it and give the focus back to the "?" (nothing is run), Tab
    // hides it on its way to the first control.
    void theAboutPanelFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(QString, focusAfter);
        auto* panel = find<QWidget>("aboutPnl");
        QWidget* link = find<QWidget>("aboutLink");
        link->setFocus(Qt::TabFocusReason);
        QTest::keyClick(link, Qt::Key_Space);
        QVERIFY(panel->isVisible());
        QCOMPARE(focused(), panel);

        QTest::keyClick(panel, Qt::Key(key));
        QVERIFY(!panel->isVisible());
        QCOMPARE(focusedName(), focusAfter);
        QVERIFY(dialogs_->boxes.empty());
    }

    // A letter with Alt reaches its box under the panel, which makes way.
    void aMnemonicHidesTheAboutPanel()
    {
        auto* panel = find<QWidget>("aboutPnl");
        click(find<QWidget>("aboutLink"));
        QCOMPARE(focused(), panel);
        pressAlt(QChar(0x0414)); // Д
        QCOMPARE(focusedName(), QStringLiteral("dirNameEdt"));
        QVERIFY(!panel->isVisible());
    }
};

QTEST_MAIN(WindowKeyboardTest)
#include "window_keyboard_test.moc"
