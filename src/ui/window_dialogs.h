#pragma once

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace sorvane::ui {

// The modal dialogs of the main window. The window asks for them through this
// interface so that tests can answer them without a modal loop that waits for
// a user. Texts and paths are UTF-8.
class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    // A box modal to the whole program with the error icon and one OK button;
    // returns once the user has closed it.
    virtual void messageBox(QWidget* parent, const std::string& text, const std::string& caption) = 0;

    // The open-file dialog, without a filter, started on `startName`; a name
    // that does not exist may be typed. The full path, or nothing on cancel.
    virtual std::optional<std::string> pickFile(QWidget* parent, const std::string& startName) = 0;

    // The folder browser with `prompt`, started on `startFolder`. The chosen
    // folder's path, or nothing on cancel.
    virtual std::optional<std::string> pickFolder(QWidget* parent, const std::string& prompt,
                                                  const std::string& startFolder) = 0;
};

// The dialogs of the Qt toolkit.
std::unique_ptr<WindowDialogs> makeQtDialogs();

} // namespace sorvane::ui
