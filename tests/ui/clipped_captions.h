#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QStyle>

// The object names of the window's captions that do not fit their controls in
// the fonts this machine has: the header's two-line description, the labels
// above the boxes, the check boxes and the about panel's text.
inline QStringList clippedCaptions(const QWidget& form)
{
    QStringList clipped;
    for (QLabel* label : form.findChildren<QLabel*>()) {
        bool fits = true;
        if (label->objectName() == QLatin1String("aboutText"))
            fits = label->heightForWidth(label->width()) <= 228 - label->y(); // the about panel's free height
        else if (label->wordWrap())
            fits = label->heightForWidth(label->width()) <= label->height();
        else
            fits = label->sizeHint().width() <= label->width() + 1;
        if (!fits)
            clipped << label->objectName();
    }
    for (QCheckBox* check : form.findChildren<QCheckBox*>()) {
        const int needed = check->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check) +
                           check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check) +
                           check->fontMetrics().size(Qt::TextShowMnemonic, check->text()).width();
        if (needed > check->width())
            clipped << check->objectName();
    }
    return clipped;
}
