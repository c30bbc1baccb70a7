#pragma once

#include <QApplication>
#include <QObject>
#include <QtTest>

#include <memory>
#include <string>

#include "fake_dialogs.h"
#include "ui/main_window.h"

inline QString qs(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// What each window test starts from: a fresh, shown and active window whose
// dialogs FakeDialogs answers, and its widgets found by their object names.
class WindowFixture : public QObject {
protected:
    template <typename T> T* find(const char* name)
    {
        auto* widget = form_->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget named %s", name);
        return widget;
    }

    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    // Call from the test's init() with QVERIFY.
    bool openWindow()
    {
        auto dialogs = std::make_unique<FakeDialogs>();
        dialogs_ = dialogs.get();
        form_ = std::make_unique<sorvane::ui::MainWindow>(std::move(dialogs));
        form_->show();
        QApplication::setActiveWindow(form_.get());
        return QTest::qWaitForWindowActive(form_.get());
    }

    FakeDialogs* dialogs_ = nullptr;
    std::unique_ptr<sorvane::ui::MainWindow> form_;
};
