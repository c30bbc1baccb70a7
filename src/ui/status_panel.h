#pragma once

#include <QWidget>

namespace sorvane::ui {

// The status bar with its one text panel. Setting a text only stores it and
// marks the panel for repainting, so a run may set it for every file it finds
// at next to no cost; the text is drawn on one line and, when wider than the
// bar, cut short with "..."; the full text is then the panel's tool tip. Behind the text a pale fill can show
// how far a run has come.
class StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent);

    void setText(const QString& text);
    QString text() const { return text_; }

    // The share of the work done, 0 to 1; below 0 shows no fill at all.
    void setProgress(double fraction);
    double progress() const { return progress_; }

    // `text` cut short to fit `width` pixels in `metrics`, ending in "...".
    static QString elided(const QString& text, const QFontMetrics& metrics, int width);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int fillWidth(double fraction) const;
    QRect textArea() const;

    QString text_;
    double progress_ = -1.0;
};

} // namespace sorvane::ui
