/*
 * Builds the panel's HTML by appending one div after another, from the greeting down to the date.
 * Text from the content passes through escaped() before it meets any markup; line() expects
 * finished HTML and escapes nothing.
 */
#include "ui/about_html.h"

namespace sorvane::ui {

namespace {

QString escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

QString line(const QString& html)
{
    return QStringLiteral("<div>") + html + QStringLiteral("</div>");
}

QString creditLine(const sorvane::window::Acknowledgement& credit)
{
    QString html = QStringLiteral("<b>") + escaped(credit.name) + QStringLiteral(" (") +
                   escaped(credit.shortName) + QStringLiteral(")</b>");
    // Without an address the dash goes too, so the line ends at the bracket.
    if (!credit.address.empty())
        html += QStringLiteral(" - ") + escaped(credit.address);
    return line(html);
}

} // namespace

QString aboutHtml(const sorvane::window::AboutContent& about)
{
    QString html = line(escaped(about.greeting));
    for (const auto& credit : about.acknowledgements)
        html += creditLine(credit);
    html += line(QStringLiteral("&nbsp;"));
    html += line(escaped(about.authorHeading));
    html += creditLine(about.author);
    html += line(escaped(about.date));
    return html;
}

} // namespace sorvane::ui
