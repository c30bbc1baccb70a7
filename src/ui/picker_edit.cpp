#include "ui/picker_edit.h"

#include <QKeyEvent>
#include <QToolButton>

#include "window/layout.h"

namespace sorvane::ui {

PickerEdit::PickerEdit(const QString& objectName, const QString& buttonHint, QWidget* parent)
    : QLineEdit(parent), button_(new QToolButton(this))
{
    setObjectName(objectName);
    button_->setObjectName(objectName + QStringLiteral("Btn"));
    button_->setText(QStringLiteral("…"));
    button_->setToolTip(buttonHint);
    button_->setFocusPolicy(Qt::TabFocus); // a stop of Tab; a click leaves the focus where it is
    button_->setCursor(Qt::ArrowCursor);
    setTextMargins(0, 0, sorvane::window::layout::kPickerButtonWidth, 0);
    connect(button_, &QToolButton::clicked, this, &PickerEdit::pickRequested);
}

void PickerEdit::keyPressEvent(QKeyEvent* event)
{
    // With a modifier held, as in Alt+F4, the key goes on to QLineEdit.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit pickRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PickerEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int w = sorvane::window::layout::kPickerButtonWidth;
    // Leaves one pixel free at the top, right and bottom: in a box 200 wide, a 20-pixel button
    // would start at 179.
    button_->setGeometry(width() - w - 1, 1, w, height() - 2);
}

} // namespace sorvane::ui
