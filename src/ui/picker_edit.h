#pragma once

#include <QLineEdit>

class QToolButton;

namespace sorvane::ui {

// A single-line text box with a button at its right end. The button, or F4
// while the box has the focus, asks for the box's picker (pickRequested); the
// owner opens the dialog and decides what the box's text becomes.
class PickerEdit : public QLineEdit {
    Q_OBJECT
public:
    PickerEdit(const QString& objectName, const QString& buttonHint, QWidget* parent);

    QToolButton* button() const { return button_; }

signals:
    void pickRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* button_;
};

} // namespace sorvane::ui
