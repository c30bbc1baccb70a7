#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/error_display.h"
#include "window/run_window.h"

namespace sorvane::testing {

// A window whose controls are plain fields and which records every service
// call as one line of `events`, in order: "status:<text>", "yield",
// "enabled:0|1", "box:<caption>|<text>", "changed:<path>" (named or in a tree),
// "skipped:<warning>",
// "unreadable:<path>: <reason>", "unreadable-folder:<path>: <reason>",
// "failed:<error as the box shows it>".
class FakeWindow : public window::RunWindow {
public:
    std::string fileName;
    std::string dirName;
    bool backup = true;
    std::string backupExt = "bak";
    bool report = false;
    std::string types = "*.php";
    // One thread: each step reads the disk at the moment it comes, so a test
    // can change the tree at a chosen point of the run.
    unsigned jobCount = 1;
    std::shared_ptr<const fsys::FileServices> services = fsys::makeFileServices();
    bool keepGoingAfterFailures = false;

    std::vector<std::string> events;
    std::string status;
    bool searchEnabled = true;
    int yields = 0;
    // Runs inside every yield, the way user input would arrive there.
    std::function<void(FakeWindow&)> onYield;

    std::string fileNameText() override { return fileName; }
    std::string dirNameText() override { return dirName; }
    bool backupChecked() override { return backup; }
    std::string backupExtText() override { return backupExt; }
    bool reportChecked() override { return report; }
    std::string typesText() override { return types; }
    unsigned jobs() override { return jobCount; }
    const fsys::FileServices& fileServices() override { return *services; }

    void setStatus(const std::string& text) override
    {
        status = text;
        events.push_back("status:" + text);
    }
    void yieldToWindow() override
    {
        ++yields;
        events.push_back("yield");
        if (onYield)
            onYield(*this);
    }
    void setSearchEnabled(bool enabled) override
    {
        searchEnabled = enabled;
        events.push_back(enabled ? "enabled:1" : "enabled:0");
    }
    void showMessageBox(const std::string& text, const std::string& caption) override
    {
        events.push_back("box:" + caption + "|" + text);
    }
    void markRemoved(const std::string& path, bool /*named*/, std::uint64_t /*otherNames*/,
                     const run::ChangedBackup& /*backup*/) override
    {
        events.push_back("changed:" + path);
    }
    void backupSkipped(const std::string& warning) override { events.push_back("skipped:" + warning); }
    void fileUnreadable(const std::string& path, const std::string& reason) override
    {
        events.push_back("unreadable:" + path + ": " + reason);
        RunWindow::fileUnreadable(path, reason); // the status text, as the windows show it
    }
    void folderUnreadable(const std::string& path, const std::string& reason) override
    {
        events.push_back("unreadable-folder:" + path + ": " + reason);
        RunWindow::folderUnreadable(path, reason);
    }
    bool keepGoing() override { return keepGoingAfterFailures; }
    void fileFailed(const run::RunError& error) override
    {
        events.push_back("failed:" + run::errorBoxText(error));
    }

    // The events that start with `prefix`, prefix removed.
    std::vector<std::string> eventsOf(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            if (e.compare(0, prefix.size(), prefix) == 0)
                out.push_back(e.substr(prefix.size()));
        }
        return out;
    }
};

} // namespace sorvane::testing
