#pragma once

#include <QWidget>

namespace sorvane::ui {

// One line of text drawn with a mirrored, fading reflection beneath it.
class ReflectionLabel : public QWidget {
    Q_OBJECT
public:
    ReflectionLabel(const QString& text, QWidget* parent);

    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace sorvane::ui
