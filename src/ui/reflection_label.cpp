/*
 * Paints a line of text, then draws the same line into an off-screen image, fades it and puts it
 * flipped under the first.
 */
#include "ui/reflection_label.h"

#include <QLinearGradient>
#include <QPainter>

namespace sorvane::ui {

ReflectionLabel::ReflectionLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

void ReflectionLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    const QRect line(0, 0, width(), textHeight);

    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text_);

    // The reflection: the same line upside down just below, fading out.
    QImage mirror(line.size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    mirror.setDevicePixelRatio(devicePixelRatioF());
    // A new QImage holds undefined pixels, so it is cleared first.
    mirror.fill(Qt::transparent);
    {
        QPainter p(&mirror);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(QPoint(0, 0), line.size()), Qt::AlignLeft | Qt::AlignVCenter, text_);
        // DestinationIn keeps the text and scales its opacity by the gradient's alpha: 0 at the
        // top, 110 of 255 at the bottom. After the flip the bottom is uppermost, so the reflection
        // is strongest next to the text.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, textHeight);
        fade.setColorAt(0.0, QColor(0, 0, 0, 0));
        fade.setColorAt(1.0, QColor(0, 0, 0, 110));
        p.fillRect(QRect(QPoint(0, 0), line.size()), fade);
    }
    painter.drawImage(QPoint(0, textHeight - 2), mirror.mirrored(false, true));
}

} // namespace sorvane::ui
