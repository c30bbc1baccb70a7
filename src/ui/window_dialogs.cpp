/*
 * Implements the window's dialogs with Qt, converting UTF-8 strings to QString on the way in and
 * back on the way out. Each call blocks until the user has closed the dialog, and a cancelled
 * picker becomes an empty optional.
 */
#include "ui/window_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace sorvane::ui {

namespace {

QString fromUtf8(const std::string& text)
{
    // The length is passed along, so a zero byte inside the text does not end it early.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class QtDialogs : public WindowDialogs {
public:
    void messageBox(QWidget* parent, const std::string& text, const std::string& caption) override
    {
        QMessageBox box(QMessageBox::Critical, fromUtf8(caption), fromUtf8(text), QMessageBox::Ok, parent);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

    std::optional<std::string> pickFile(QWidget* parent, const std::string& startName) override
    {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile); // a typed name need not exist
        if (!startName.empty())
            dialog.selectFile(fromUtf8(startName));
        // Accepted with no selection counts as a cancel, so constFirst below has an element to
        // return.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst().toStdString();
    }

    std::optional<std::string> pickFolder(QWidget* parent, const std::string& prompt,
                                          const std::string& startFolder) override
    {
        const QString chosen = QFileDialog::getExistingDirectory(
            parent, fromUtf8(prompt), fromUtf8(startFolder), QFileDialog::ShowDirsOnly);
        // Cancel arrives as an empty string, not as a separate result.
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    }
};

} // namespace

std::unique_ptr<WindowDialogs> makeQtDialogs()
{
    return std::make_unique<QtDialogs>();
}

} // namespace sorvane::ui
