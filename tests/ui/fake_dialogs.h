#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/status_panel.h"
#include "ui/window_dialogs.h"

// Dialogs answered in advance: message boxes are recorded and closed at
// once, the pickers record where they were started and give the prepared answer.
class FakeDialogs : public sorvane::ui::WindowDialogs {
public:
    struct Box {
        std::string text;
        std::string caption;
        // The window's status line while the box was shown.
        std::string status;
    };

    void messageBox(QWidget* parent, const std::string& text, const std::string& caption) override
    {
        const auto* bar =
            parent ? parent->findChild<sorvane::ui::StatusPanel*>(QStringLiteral("statusBar")) : nullptr;
        boxes.push_back({text, caption, bar ? bar->text().toStdString() : std::string()});
    }

    std::optional<std::string> pickFile(QWidget* /*parent*/, const std::string& startName) override
    {
        fileStarts.push_back(startName);
        return fileAnswer;
    }

    std::optional<std::string> pickFolder(QWidget* /*parent*/, const std::string& prompt,
                                          const std::string& startFolder) override
    {
        folderPrompts.push_back(prompt);
        folderStarts.push_back(startFolder);
        return folderAnswer;
    }

    std::vector<Box> boxes;
    std::vector<std::string> fileStarts;
    std::optional<std::string> fileAnswer;
    std::vector<std::string> folderPrompts;
    std::vector<std::string> folderStarts;
    std::optional<std::string> folderAnswer;
};
