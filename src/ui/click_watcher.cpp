#include "ui/click_watcher.h"

#include <QMouseEvent>
#include <QWidget>

namespace sorvane::ui {

void ClickWatcher::watch(QWidget* widget, std::function<void()> handler)
{
    // Owned by the widget, so it lives exactly as long as what it watches.
    new ClickWatcher(widget, std::move(handler));
}

ClickWatcher::ClickWatcher(QWidget* widget, std::function<void()> handler)
    : QObject(widget), handler_(std::move(handler))
{
    widget->installEventFilter(this);
}

bool ClickWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            handler_();
            return true; // handled here, not again by a watched parent
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sorvane::ui
