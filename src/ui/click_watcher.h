#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace sorvane::ui {

// Gives a widget without a click event of its own (a label, a panel) one: a
// release of the left mouse button over the widget calls `handler`.
class ClickWatcher : public QObject {
    Q_OBJECT
public:
    static void watch(QWidget* widget, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClickWatcher(QWidget* widget, std::function<void()> handler);

    std::function<void()> handler_;
};

} // namespace sorvane::ui
