/*
 * Stores a text and a progress share and draws both in one paint pass: background, fill, edge
 * lines, then text. The setters request a repaint only when the text or the fill's pixel width
 * changes, and painting works out the fill and the shortened text afresh. The tool tip measures
 * against the same text area as painting, so it appears just when the text is cut.
 */
#include "ui/status_panel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace sorvane::ui {

namespace {
constexpr int kTextMargin = 4;
} // namespace

StatusPanel::StatusPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    // paintEvent fills the whole rectangle itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusPanel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void StatusPanel::setProgress(double fraction)
{
    // Compares whole pixels: on a bar 200 wide, 0.501 and 0.504 both give 100, so no repaint
    // follows.
    const bool redraw = fillWidth(fraction) != fillWidth(progress_);
    progress_ = fraction;
    if (redraw)
        update();
}

int StatusPanel::fillWidth(double fraction) const
{
    if (fraction < 0.0)
        return -1;
    return static_cast<int>(fraction * width());
}

QString StatusPanel::elided(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    // The longest beginning that still fits with the dots after it.
    qsizetype fits = 0;
    // Invariant: `fits` characters fit together with the dots, or it is 0; `tooLong` characters do
    // not. A text of 10 tries 5 first, then 2 or 7.
    qsizetype tooLong = text.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (metrics.horizontalAdvance(text.left(middle) + dots) <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    if (fits > 0 && text.at(fits - 1).isHighSurrogate())
        --fits; // never split a character in two
    // When not even one character fits, the dots stand alone.
    return text.left(fits) + dots;
}

QRect StatusPanel::textArea() const
{
    return rect().adjusted(kTextMargin, 1, -kTextMargin, 0);
}

// The tool tip is worked out when it is asked for, not at every new text.
bool StatusPanel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (fontMetrics().horizontalAdvance(text_) > textArea().width())
        QToolTip::showText(help->globalPos(), text_, this);
    else
        QToolTip::hideText();
    return true;
}

void StatusPanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Window));
    const int fill = fillWidth(progress_);
    if (fill > 0)
        painter.fillRect(QRect(0, 0, fill, height()), QColor(0xC8, 0xDC, 0xF0));
    // An etched line along the top edge divides the bar from the window.
    painter.setPen(pal.color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(0, 1, width(), 1);

    const QRect area = textArea();
    painter.setPen(pal.color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     elided(text_, painter.fontMetrics(), area.width()));
}

} // namespace sorvane::ui
