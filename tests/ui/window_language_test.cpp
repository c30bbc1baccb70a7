// The window in the user's language: its own captions from the catalogues, Qt's
// pickers through Qt's translations. The language comes from the locale
// variables, as when the program starts; no locale needs to be installed.

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "clipped_captions.h"
#include "fake_dialogs.h"
#include "start_in_locale.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/reflection_label.h"
#include "ui/window_dialogs.h"

namespace {

// The texts of the buttons of the modal dialog that `open` shows, which is
// then cancelled.
QStringList buttonsOfModalDialog(const std::function<void()>& open)
{
    // `open` is expected to block in the modal dialog's own event loop until the dialog closes, so
    // the reading is done by a timer that fires inside that loop. `texts` and `look` are captured
    // by reference, which holds because both outlive the call to `open`.
    QStringList texts;
    // A named std::function rather than `auto`, since the lambda has to refer to itself to start
    // the next timer.
    std::function<void()> look = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, look); // not shown yet
            return;
        }
        // The texts keep their "&" marks, so the expected lists must have them too.
        for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
            texts << button->text();
        // Ends the dialog's event loop. Without it `open` would not return and the test would
        // hang.
        dialog->reject();
    };
    // Must be set before `open` is called: the next line does not return while the dialog is up.
    QTimer::singleShot(0, look);
    open();
    // Button order differs between platforms and styles, so the result is sorted, and callers must
    // sort what they compare it with. "&Open" comes before "Cancel", as "&" sorts before letters.
    texts.sort();
    return texts;
}

} // namespace

// Each test calls startIn() before it creates its window or dialogs, so that they are built under
// the row's language.
class WindowLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // The locale variables belong to the whole process, so the last row's language would otherwise
    // stay set.
    void cleanupTestCase() { startIn("C"); }

    void captionsFollowTheLocale_data()
    {
        QTest::addColumn<QByteArray>("locale");
        // Compared as a whole list, so the order here must match that of `shown` in the test.
        QTest::addColumn<QStringList>("captions"); // file, folder, types labels; check boxes; button
        QTest::addColumn<QString>("aboutTitle");
        QTest::addColumn<QString>("validation");
        const QStringList russian{"&Файл:", "&Директория:", "&Типы файлов:", "Делать &копии файлов",
                                  "От&чет", "&Обработать"};
        const QString russianAbout = QStringLiteral("Пользуясь случаем..");
        const QString russianBox = QStringLiteral("Необходимо указать файл или директорию для обработки");
        const QStringList english{"&File:",  "&Directory:", "File &types:", "Make &backup copies",
                                  "&Report", "&Process"};
        const QString englishAbout = QStringLiteral("Taking the chance..");
        const QString englishBox = QStringLiteral("Name a file or a directory to process");
        QTest::newRow("English") << QByteArray("en_US.UTF-8") << english << englishAbout << englishBox;
        QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8") << russian << russianAbout << russianBox;
        // The C locale names no language and expects the Russian texts, unlike German below, which
        // names one.
        QTest::newRow("C locale") << QByteArray("C") << russian << russianAbout << russianBox;
        // No catalogue for German: English, which more of its users read than Russian.
        QTest::newRow("German") << QByteArray("de_DE.UTF-8") << english << englishAbout << englishBox;
    }

    void captionsFollowTheLocale()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, captions);
        QFETCH(QString, aboutTitle);
        QFETCH(QString, validation);
        startIn(locale.constData());
        auto dialogs = std::make_unique<FakeDialogs>();
        // Taken before the move below empties `dialogs`. The window owns the object from then on,
        // so the pointer is used only while `form` lives.
        FakeDialogs* fake = dialogs.get();
        sorvane::ui::MainWindow form(std::move(dialogs));
        form.show();

        const auto label = [&form](const char* name) {
            return form.findChild<QLabel*>(QString::fromLatin1(name))->text();
        };
        const QStringList shown{label("fileLabel"),
                                label("dirLabel"),
                                label("typesLabel"),
                                form.findChild<QCheckBox*>(QStringLiteral("makeBackup"))->text(),
                                form.findChild<QCheckBox*>(QStringLiteral("makeReport"))->text(),
                                form.findChild<QPushButton*>(QStringLiteral("searchBtn"))->text()};
        QCOMPARE(shown, captions);
        QCOMPARE(form.findChild<sorvane::ui::ReflectionLabel*>()->text(), aboutTitle);
        QCOMPARE(clippedCaptions(form), QStringList());

        // Nothing has been named in this new window, so the press leads to the validation box,
        // which the fake records.
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("searchBtn")), Qt::LeftButton);
        // QCOMPARE leaves the test on a mismatch, so boxes[0] below is read only when there is a
        // box.
        QCOMPARE(fake->boxes.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(fake->boxes[0].text), validation);
    }

    void pickersFollowTheLocale_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QStringList>("fileButtons");
        QTest::addColumn<QStringList>("folderButtons");
        QTest::newRow("English") << QByteArray("en_US.UTF-8") << QStringList{"&Open", "Cancel"}
                                 << QStringList{"&Choose", "Cancel"};
        QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8") << QStringList{"&Открыть", "Отмена"}
                                 << QStringList{"&Выбрать", "Отмена"};
    }

    // The real pickers behind the window's seam (Qt's own dialogs offscreen).
    void pickersFollowTheLocale()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, fileButtons);
        QFETCH(QStringList, folderButtons);
        startIn(locale.constData());
        sorvane::testing::TempDir dir;
        QWidget parent;
        const auto dialogs = sorvane::ui::makeQtDialogs();
        fileButtons.sort();
        folderButtons.sort();
        // Nothing here creates a.php: the dialog is cancelled once its buttons are read, so no
        // choice is made.
        QCOMPARE(buttonsOfModalDialog([&] { dialogs->pickFile(&parent, dir / "a.php"); }), fileButtons);
        QCOMPARE(buttonsOfModalDialog([&] { dialogs->pickFolder(&parent, "", dir.path()); }), folderButtons);
    }
};

QTEST_MAIN(WindowLanguageTest)
#include "window_language_test.moc"
