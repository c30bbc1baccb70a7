#pragma once

#include <QAbstractButton>

namespace sorvane::ui {

// A button that looks like a bit of text (the header's "?"): no frame, only
// its text in the palette's text colour, and a focus frame while it has the
// keyboard focus. A click or Space presses it.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& text, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace sorvane::ui
