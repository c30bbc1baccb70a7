// What the window tells when a run goes wrong: the error box's text (through
// FakeDialogs) under the application title and the status line that an error
// leaves, and the final status when files were changed without a new backup copy.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

#include "fsys/io_error.h"
#include "support/temp_dir.h"
#include "text/texts.h"
#include "ui/main_window.h"
#include "ui/status_panel.h"
#include "window_fixture.h"

using sorvane::fsys::systemMessage;
using sorvane::testing::kBom;
using sorvane::testing::kReadOnlyReason;
using sorvane::testing::readFile;
using sorvane::testing::TempDir;
using sorvane::testing::writeFile;

class ErrorBoxTest : public WindowFixture {
    Q_OBJECT

private:
    TempDir dir_;

private slots:
    void initTestCase()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        writeFile(dir_ / "ro/a.php", kBom + "a");
        ::chmod((dir_ / "ro/a.php").c_str(), 0444);
        sorvane::testing::makeDirs(dir_ / "nolog/report-sorvane.log"); // where the log would go
        writeFile(dir_ / "file.php", kBom + "f");
    }

    void init() { QVERIFY(openWindow()); }

    void cleanup() { form_.reset(); }

    void errorsNameWhatWentWrong_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("shown");
        const std::string d = dir_.path();
        QTest::newRow("file not found")
            << qs(d + "/no.php") << QString() << false << qs("Файл не найден: " + d + "/no.php.");
        QTest::newRow("directory not found")
            << QString() << qs(d + "/no") << false << qs("Каталог не найден: " + d + "/no.");
        QTest::newRow("directory named as the file")
            << qs(d + "/ro") << QString() << false << qs("Это каталог, а не файл: " + d + "/ro.");
        QTest::newRow("file named as the directory")
            << QString() << qs(d + "/file.php") << false << qs("Это файл, а не каталог: " + d + "/file.php.");
        QTest::newRow("read-only file in the tree") << QString() << qs(d + "/ro") << false
                                                    << qs("Ошибка при обработке каталога: " + d + "/ro.\n" +
                                                          d + "/ro/a.php: " + kReadOnlyReason + ".");
        QTest::newRow("read-only single file") << qs(d + "/ro/a.php") << QString() << false
                                               << qs("Ошибка при обработке файла: " + d + "/ro/a.php.\n" + d +
                                                     "/ro/a.php: " + kReadOnlyReason + ".");
        QTest::newRow("report log cannot be created")
            << QString() << qs(d + "/nolog") << true
            << qs("Ошибка при обработке каталога: " + d + "/nolog.\n" + d +
                  "/nolog/report-sorvane.log: " + systemMessage(EISDIR) + ".");
    }

    // Every error shows in one box under the application title; the window
    // carries on with its process button enabled. The status line says that
    // an error stopped the run, under the box and after it, in place of the
    // texts of an earlier run or of this one.
    void errorsNameWhatWentWrong()
    {
        QFETCH(QString, file);
        QFETCH(QString, dir);
        QFETCH(bool, report);
        QFETCH(QString, shown);
        find<QLineEdit>("fileNameEdt")->setText(file);
        find<QLineEdit>("dirNameEdt")->setText(dir);
        find<QCheckBox>("makeReport")->setChecked(report);
        form_->setStatus(sorvane::text::foundText(7, 2));
        click(find<QPushButton>("searchBtn"));

        QCOMPARE(dialogs_->boxes.size(), std::size_t{1});
        QCOMPARE(qs(dialogs_->boxes[0].text), shown);
        QCOMPARE(dialogs_->boxes[0].caption, std::string("Sorvane"));
        QCOMPARE(dialogs_->boxes[0].status, std::string("Обработка остановлена из-за ошибки"));
        QCOMPARE(find<sorvane::ui::StatusPanel>("statusBar")->text(),
                 QStringLiteral("Обработка остановлена из-за ошибки"));
        QVERIFY(find<QPushButton>("searchBtn")->isEnabled());
        QCOMPARE(readFile(dir_ / "file.php"), kBom + "f");
    }

    // A file changed without a new backup copy is counted in the final status.
    void finalStatusCountsFilesWithoutANewBackup()
    {
        TempDir site;
        writeFile(site / "a.php", kBom + "a");
        writeFile(site / "b.php", kBom + "b");
        writeFile(site / "a.php.backup.bak", "an older copy");
        find<QLineEdit>("dirNameEdt")->setText(qs(site.path()));
        click(find<QPushButton>("searchBtn"));
        QVERIFY(dialogs_->boxes.empty());
        QCOMPARE(find<sorvane::ui::StatusPanel>("statusBar")->text(),
                 QStringLiteral("Поиск завершен. Найдено и поправленно 2 файлов, из них без новой копии: 1"));
        QCOMPARE(readFile(site / "a.php"), std::string("a"));
    }
};

QTEST_MAIN(ErrorBoxTest)
#include "error_box_test.moc"
