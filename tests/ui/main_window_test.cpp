// The main window, driven as a user would: fresh window per test, widgets
// found by their object names, dialogs answered through FakeDialogs.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

#include "clipped_captions.h"
#include "text/encoding.h"
#include "text/texts.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/status_panel.h"
#include "window_fixture.h"

using sorvane::testing::kBom;
using sorvane::testing::readFile;
using sorvane::testing::TempDir;
using sorvane::testing::writeFile;
using sorvane::ui::MainWindow;
using sorvane::ui::StatusPanel;

namespace {

// The background expected of the extension box while it is disabled.
const QColor kSilver(0xC0, 0xC0, 0xC0);

} // namespace

// Qt Test calls the private slots by itself: init and cleanup around each test, and a slot ending
// in _data before its namesake, to supply the rows. The tests act on form_, the window, and on
// dialogs_, which holds the prepared answers and the record of what was asked.
class MainWindowTest : public WindowFixture {
    Q_OBJECT

private:
    QLineEdit* box(const char* name) { return find<QLineEdit>(name); }
    QString status() { return find<StatusPanel>("statusBar")->text(); }

private slots:
    // Tests close and destroy windows all the time; without this, closing the last one would ask
    // the application to quit in the middle of the suite.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // When the window does not open, the failed check in init makes Qt Test skip the test body, so
    // the tests can use form_ unchecked.
    void init() { QVERIFY(openWindow()); }

    // Destroys the window, so no typed text, status or tick reaches the next test.
    void cleanup() { form_.reset(); }

    void startsWithTheDefaults()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Sorvane"));
        QCOMPARE(form_->size(), QSize(305, 312));
        // Equal limits mean that the user cannot resize the window.
        QCOMPARE(form_->minimumSize(), form_->maximumSize());
        QCOMPARE(box("fileNameEdt")->text(), QString());
        QCOMPARE(box("dirNameEdt")->text(), QString());
        QCOMPARE(box("filesType")->text(), QStringLiteral("*.php"));
        QVERIFY(find<QCheckBox>("makeBackup")->isChecked());
        QVERIFY(box("backupFilesExt")->isEnabled());
        QCOMPARE(box("backupFilesExt")->text(), QStringLiteral("bak"));
        QVERIFY(!find<QCheckBox>("makeReport")->isChecked());
        QCOMPARE(status(), QString());
        QVERIFY(!find<QWidget>("aboutPnl")->isVisible());
        QVERIFY(find<QPushButton>("searchBtn")->isEnabled());
        QCOMPARE(find<QPushButton>("searchBtn")->text(), QStringLiteral("&Обработать"));
        // The window has to be active for this, as there is no focus widget otherwise.
        QCOMPARE(QApplication::focusWidget(), box("fileNameEdt"));
    }

    // Every caption fits its control in the fonts this machine has.
    void noCaptionIsClipped() { QCOMPARE(clippedCaptions(*form_), QStringList()); }

    void makeBackupDisablesTheExtensionBox()
    {
        auto* ext = box("backupFilesExt");
        auto* backup = find<QCheckBox>("makeBackup");
        // Taken before the first click, so that the end of the test can show that the very same
        // colour comes back.
        const QColor former = ext->palette().color(QPalette::Active, QPalette::Base);
        // A text other than the default "bak" shows that switching off and on keeps what was typed
        // and does not fill in the default again.
        ext->setText(QStringLiteral("orig"));

        click(backup);
        QVERIFY(!ext->isEnabled());
        QCOMPARE(ext->text(), QStringLiteral("orig"));
        // Read from the Disabled group, the one in use while the box is off; the check at the end
        // reads the Active group.
        QCOMPARE(ext->palette().color(QPalette::Disabled, QPalette::Base), kSilver);

        // The space key on the focused box acts like a click.
        backup->setFocus();
        QTest::keyClick(backup, Qt::Key_Space);
        QVERIFY(backup->isChecked());
        QVERIFY(ext->isEnabled());
        QCOMPARE(ext->text(), QStringLiteral("orig"));
        QCOMPARE(ext->palette().color(QPalette::Active, QPalette::Base), former);
    }

    void questionMarkShowsTheAboutPanel_data()
    {
        // Each row names the part of the panel to click. The labels are widgets of their own and
        // lie over the panel, so closing has to work from them as well as from the bare panel.
        QTest::addColumn<QString>("part");
        QTest::newRow("panel") << QStringLiteral("aboutPnl");
        QTest::newRow("bold line") << QStringLiteral("aboutTitle");
        QTest::newRow("rich text") << QStringLiteral("aboutText");
    }

    void questionMarkShowsTheAboutPanel()
    {
        QFETCH(QString, part);
        auto* panel = find<QWidget>("aboutPnl");
        click(find<QWidget>("aboutLink"));
        QVERIFY(panel->isVisible());
        // The panel runs from 65 to 293, which leaves the bottom 19 of the window's 312 pixels to
        // the status line.
        QCOMPARE(panel->geometry(), QRect(0, 65, 305, 228));
        // The header with its "?" and the status line stay uncovered.
        QVERIFY(!panel->geometry().intersects(find<QWidget>("header")->geometry()));
        QVERIFY(!panel->geometry().intersects(find<QWidget>("statusBar")->geometry()));
        // The point lies inside the panel's area, where input boxes could still be on top. childAt
        // returns the innermost child, so a label within the panel counts as well as the panel.
        QWidget* onTop = form_->childAt(150, 150);
        QVERIFY(onTop == panel || panel->isAncestorOf(onTop));

        click(find<QWidget>("aboutLink")); // a second click changes nothing
        QVERIFY(panel->isVisible());

        auto* target = form_->findChild<QWidget*>(part);
        QVERIFY(target);
        click(target);
        QVERIFY(!panel->isVisible());
    }

    // A click on the process button runs a real run on the window's values.
    void processButtonRunsTheRun()
    {
        TempDir dir;
        // Three files match the default "*.php", in two directories, and two of them begin with
        // the mark; note.txt has it too but does not match. Hence 3 found in 2 directories and 2
        // fixed.
        writeFile(dir / "a.php", kBom + "<?php a");
        writeFile(dir / "sub/b.php", kBom + "<?php b");
        writeFile(dir / "c.php", "<?php c");
        writeFile(dir / "note.txt", kBom + "note");

        box("dirNameEdt")->setText(qs(dir.path()));
        click(find<QCheckBox>("makeReport"));
        click(find<QPushButton>("searchBtn"));

        QVERIFY(dialogs_->boxes.empty());
        QCOMPARE(status(), qs(sorvane::text::finalText(2)));
        QVERIFY(find<QPushButton>("searchBtn")->isEnabled());
        // A negative progress means that no run is being shown.
        QCOMPARE(find<StatusPanel>("statusBar")->progress(), -1.0);
        QCOMPARE(readFile(dir / "a.php"), std::string("<?php a"));
        // The copy keeps the bytes from before the change, mark included.
        QCOMPARE(readFile(dir / "a.php.backup.bak"), kBom + "<?php a");
        QCOMPARE(readFile(dir / "note.txt"), kBom + "note");

        using sorvane::text::toCp1251;
        const std::string sep = "-------------------\r\n";
        using sorvane::text::In;
        // The log is compared byte for byte: its texts are in CP1251 and the source language
        // whatever the window shows, the paths go in unconverted, and lines end in CR LF. The "/"
        // that joins a path binds tighter than "+", so each path is complete before it is
        // appended.
        const std::string expected = toCp1251(sorvane::text::foundText(3, 2, In::sourceLanguage)) + "\r\n" +
                                     sep + toCp1251("Удаляем BOM из файла: ") + dir / "a.php" + "\r\n" +
                                     toCp1251("Удаляем BOM из файла: ") + dir / "sub/b.php" + "\r\n" + sep +
                                     toCp1251(sorvane::text::finalText(2, In::sourceLanguage)) + "\r\n";
        // Checked before the second run, which has the report box still ticked.
        QCOMPARE(readFile(dir / "report-sorvane.log"), expected);

        // The types box sets the pattern of the next run.
        box("filesType")->setText(QStringLiteral("*.txt"));
        // The first run left its backups and log in the same directory, but those end in ".bak"
        // and ".log", so note.txt is the only match and the count is 1.
        click(find<QPushButton>("searchBtn"));
        QCOMPARE(readFile(dir / "note.txt"), std::string("note"));
        QCOMPARE(status(), qs(sorvane::text::finalText(1)));
    }

    void nothingNamedShowsTheValidationBox()
    {
        // Gives the box something to clear: the status recorded while the box is up must already
        // be empty, not just the one after it.
        form_->setStatus("earlier text");
        click(find<QPushButton>("searchBtn"));
        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QCOMPARE(dialogs_->boxes[0].text, std::string(sorvane::text::kValidationMessage));
        QCOMPARE(dialogs_->boxes[0].caption, std::string(sorvane::text::kValidationCaption));
        QCOMPARE(dialogs_->boxes[0].status, std::string()); // the earlier text is not left under it
        QCOMPARE(status(), QString());
        QVERIFY(find<QPushButton>("searchBtn")->isEnabled());
    }

    void aChangedInputEmptiesTheStatusLine_data()
    {
        // A row holds either the object name of a control or a label such as "drop" that matches
        // no widget; the test tells them apart by looking the name up.
        QTest::addColumn<QString>("input");
        for (const char* name : {"fileNameEdt", "dirNameEdt", "filesType", "backupFilesExt", "makeBackup",
                                 "makeReport", "file picker", "folder picker", "drop"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // Typed, ticked, picked or dropped: what the next run reads has changed,
    // and the last run's text goes.
    void aChangedInputEmptiesTheStatusLine()
    {
        QFETCH(QString, input);
        TempDir dir;
        form_->setStatus(sorvane::text::finalText(7));
        // The lookups form a chain: a line edit gets a typed letter, a check box a click, and a
        // name that finds neither is one of the picker or drop rows.
        if (auto* edit = form_->findChild<QLineEdit*>(input)) {
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("x"));
        } else if (auto* check = form_->findChild<QCheckBox*>(input)) {
            click(check);
        } else if (input == QLatin1String("file picker")) {
            // The file is never created, since the picker's answer only has to arrive as text in
            // the box.
            dialogs_->fileAnswer = dir / "a.php";
            QTest::keyClick(box("fileNameEdt"), Qt::Key_F4);
        } else if (input == QLatin1String("folder picker")) {
            dialogs_->folderAnswer = dir.path();
            click(find<QToolButton>("dirNameEdtBtn"));
        } else {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(qs(dir.path()))});
            const QPoint at(150, 150);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form_.get(), &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form_.get(), &drop);
            // Makes sure the drop was taken, as the empty status below should come from a changed
            // input.
            QCOMPARE(box("dirNameEdt")->text(), qs(dir.path()));
        }
        QCOMPARE(status(), QString());
    }

    // During a run the panel gets the last status when the window can paint
    // it; a found file's is the text every window gives it (the path shown
    // with odd bytes escaped), and a later status replaces it.
    void theLastStatusOfARunReachesThePanel()
    {
        // An ordinary path, one with a control byte and one with a byte that is not valid UTF-8;
        // the last two need the escaping.
        const std::string paths[] = {"/site/index.php", "/site/a\x01b.php", "/site/\xFF.php"};
        for (const std::string& path : paths) {
            // Between the two setBusy calls no events are processed, so the second path replaces
            // the first before anything is painted. Ending the run must still bring that last text
            // to the panel.
            form_->setBusy(true);
            form_->fileFound("/site/first.php");
            form_->fileFound(path);
            form_->setBusy(false); // the run ends
            QCOMPARE(status(), qs(sorvane::text::shownPath(path)));
        }
        form_->setBusy(true);
        form_->fileFound("/site/first.php");
        // Set while the found path may still be waiting to be shown; at the end of the run the
        // later text has to win over it.
        form_->setStatus(sorvane::text::finalText(1));
        form_->setBusy(false);
        QCOMPARE(status(), qs(sorvane::text::finalText(1)));
    }

    // What is typed during a run is for the next one: the run's texts go on
    // to its final text.
    void aChangeDuringARunLeavesTheRunsTexts()
    {
        TempDir dir;
        writeFile(dir / "a.php", kBom + "x");
        box("dirNameEdt")->setText(qs(dir.path()));
        // Recorded in the callback and verified after the run, because a failed QVERIFY inside the
        // lambda would leave only the lambda.
        bool busyAtChange = false;
        // Runs at the run's first yield, as typing would.
        QTimer::singleShot(0, form_.get(), [&] {
            // The process button is disabled during a run, so this tells whether the timer really
            // fired within one.
            busyAtChange = !find<QPushButton>("searchBtn")->isEnabled();
            // The keys go in at the end of the default text, which makes "*.php;*.inc".
            QTest::keyClicks(box("filesType"), QStringLiteral(";*.inc"));
        });
        click(find<QPushButton>("searchBtn"));
        QVERIFY(busyAtChange);
        QCOMPARE(box("filesType")->text(), QStringLiteral("*.php;*.inc"));
        QCOMPARE(status(), qs(sorvane::text::finalText(1)));
    }

    // The real box behind the seam: error icon, one OK button, the caption given.
    void messageBoxIsModalWithTheErrorIconAndOneButton()
    {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        qsizetype buttons = 0;
        Qt::WindowModality modality = Qt::NonModal;
        // messageBox returns only once the box is closed, so this callback has to answer it from
        // within the box's own event loop. It is a named std::function because it schedules itself
        // again every 10 ms until the box is up; the locals it refers to live on, as the test
        // waits in messageBox meanwhile.
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(10, answer); // not shown yet
                return;
            }
            // Everything is copied out before the click, since the box need not exist any longer
            // once the call returns.
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            modality = box->windowModality();
            box->button(QMessageBox::Ok)->click();
        };
        // Has to be scheduled before the call below, which blocks until someone presses the
        // button.
        QTimer::singleShot(0, answer);
        // Uses the real dialogs and not the recording ones in dialogs_, as the box itself is under
        // test here.
        sorvane::ui::makeQtDialogs()->messageBox(form_.get(), "Ошибка при обработке файла: a.php.",
                                                 "Sorvane");
        QCOMPARE(caption, QStringLiteral("Sorvane"));
        QCOMPARE(text, QStringLiteral("Ошибка при обработке файла: a.php."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, qsizetype{1});
        QCOMPARE(modality, Qt::ApplicationModal);
    }

    void closingDuringARunWaitsForItsEnd()
    {
        TempDir dir;
        for (int i = 0; i < 5; ++i)
            writeFile(dir / ("f" + std::to_string(i) + ".php"), kBom + "x");
        box("dirNameEdt")->setText(qs(dir.path()));

        // Both flags are filled in during the run and checked after it, when the window's state
        // has already changed again.
        bool shownAfterClose = false;
        bool busyAtClose = false;
        // Runs at the run's first yield, as a click on the close button would.
        QTimer::singleShot(0, form_.get(), [&] {
            busyAtClose = !find<QPushButton>("searchBtn")->isEnabled();
            // The request must not take the window away yet: it stays visible while files are
            // being processed and goes by itself at the end.
            form_->close();
            shownAfterClose = form_->isVisible();
        });
        click(find<QPushButton>("searchBtn"));

        QVERIFY(busyAtClose);
        QVERIFY(shownAfterClose);
        QCOMPARE(status(), qs(sorvane::text::finalText(5)));
        // The last file is done too, so the close request did not cut the run short.
        QCOMPARE(readFile(dir / "f4.php"), std::string("x"));
        QVERIFY(!form_->isVisible());
    }

    void closingWhenIdleClosesAtOnce()
    {
        // close returns true only if the window accepts it, so an idle window must not put the
        // request off.
        QVERIFY(form_->close());
        QVERIFY(!form_->isVisible());
    }

    void filePickerStartsFromTheBoxText()
    {
        auto* file = box("fileNameEdt");
        // The trailing separator is dropped for the picker, which gets "/srv/site".
        file->setText(QStringLiteral("/srv/site/"));
        dialogs_->fileAnswer = "/srv/site/new.php";
        QTest::keyClick(file, Qt::Key_F4);
        QCOMPARE(dialogs_->fileStarts, std::vector<std::string>{"/srv/site"});
        QCOMPARE(file->text(), QStringLiteral("/srv/site/new.php"));

        // An empty optional stands for a cancelled dialog. The picker is still opened, hence two
        // recorded starts, but the box keeps its text.
        dialogs_->fileAnswer.reset(); // cancelled
        click(find<QToolButton>("fileNameEdtBtn"));
        QCOMPARE(dialogs_->fileStarts.size(), std::size_t{2});
        QCOMPARE(file->text(), QStringLiteral("/srv/site/new.php"));
    }

    void folderPickerStartsFromTheBoxText_data()
    {
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("answer"); // empty: cancelled
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedText");
        // With an empty box the picker starts in the current directory, which differs between
        // machines and so is asked for here.
        const QString cwd = QDir::currentPath();
        QTest::newRow("empty box, current dir") << QString() << QStringLiteral("/srv") << cwd << "/srv";
        QTest::newRow("trailing separator") << "/srv/a/"
                                            << "/srv/b"
                                            << "/srv/a"
                                            << "/srv/b";
        QTest::newRow("cancelled") << "/srv/a" << QString() << "/srv/a"
                                   << "/srv/a";
        // The answer names the folder already in the box, differing only in the trailing
        // separator, so the text stays as typed instead of turning into "/srv/a".
        QTest::newRow("same folder") << "/srv/a/"
                                     << "/srv/a"
                                     << "/srv/a"
                                     << "/srv/a/";
    }

    void folderPickerStartsFromTheBoxText()
    {
        QFETCH(QString, boxText);
        QFETCH(QString, answer);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedText);
        auto* dir = box("dirNameEdt");
        dir->setText(boxText);
        // An empty answer in the row leaves the prepared answer unset, which the dialogs report as
        // cancelled.
        if (!answer.isEmpty())
            dialogs_->folderAnswer = answer.toStdString();
        click(find<QToolButton>("dirNameEdtBtn"));
        QCOMPARE(dialogs_->folderPrompts, std::vector<std::string>{"Выберите каталог:"});
        QCOMPARE(dialogs_->folderStarts, std::vector<std::string>{expectedStart.toStdString()});
        QCOMPARE(dir->text(), expectedText);
    }

    void droppedPathsFillTheBoxes()
    {
        TempDir dir;
        // Written to disk so that the dropped path names a real file; the file and the directory
        // arrive in one drop and each must reach its own box.
        writeFile(dir / "a.php", "x");
        QMimeData data;
        // The events only point to this data, so it has to outlive both of them.
        data.setUrls({QUrl::fromLocalFile(qs(dir / "a.php")), QUrl::fromLocalFile(qs(dir.path()))});
        const QPoint at(150, 150);

        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(box("fileNameEdt")->text(), qs(dir / "a.php"));
        QCOMPARE(box("dirNameEdt")->text(), qs(dir.path()));

        // Only local paths are taken.
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/a.php"))});
        QDragEnterEvent webEnter(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        // Cleared beforehand, so that only the window's own handler could make the event accepted.
        webEnter.setAccepted(false);
        QApplication::sendEvent(form_.get(), &webEnter);
        QVERIFY(!webEnter.isAccepted());
    }

    void longStatusTextEndsInDots()
    {
        const QFontMetrics metrics(form_->font());
        // 500 characters, far more than 200 pixels can hold in a normal font.
        const QString text = QStringLiteral("/srv/").repeated(100);
        const QString shown = StatusPanel::elided(text, metrics, 200);
        QVERIFY(shown.endsWith(QStringLiteral("...")));
        // Without its three dots the shown text must be a beginning of the original, so the cut is
        // made at the end and not in the middle.
        QVERIFY(text.startsWith(shown.chopped(3)));
        QVERIFY(metrics.horizontalAdvance(shown) <= 200);
        // A text that fits comes back unchanged, without dots.
        QCOMPARE(StatusPanel::elided(QStringLiteral("short"), metrics, 200), QStringLiteral("short"));
    }
};

// Supplies main with a QApplication, which widgets need. The moc output has to be included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
