#pragma once

#include <string>

#include "fileops/read_ahead.h"
#include "fsys/file_services.h"
#include "run/run_observer.h"

namespace sorvane::window {

// What the processing run needs of a window: its controls, read once when a
// run starts (see setupOf), and what it shows while the run goes on (the
// observer). The Qt window, the Win32 window and the tests each provide one.
class RunWindow : public run::RunObserver {
public:
    // The file services the run goes through; the front end creates them.
    virtual const fsys::FileServices& fileServices() = 0;

    virtual std::string fileNameText() = 0;
    virtual std::string dirNameText() = 0;
    virtual bool backupChecked() = 0;
    virtual std::string backupExtText() = 0;
    virtual bool reportChecked() = 0;
    virtual std::string typesText() = 0;
    // How many threads read the tree ahead of the run (1: the run's own only).
    virtual unsigned jobs() { return fileops::defaultJobs(); }
    // Whether a file that fails is only reported (fileFailed) and the run goes
    // on, instead of the run ending with the file or the directory error.
    virtual bool keepGoing() { return false; }

    // The process button's enabled state.
    virtual void setSearchEnabled(bool enabled) = 0;
    // The process button's state for the length of a run: disabled while the
    // run goes on, enabled again when it has ended.
    void setBusy(bool busy);
    // Whether a run is going on (setBusy).
    bool busy() const { return busy_; }
    // A modal box with the error icon and one OK button; returns when dismissed.
    virtual void showMessageBox(const std::string& text, const std::string& caption) = 0;

    // A file of the tree was found: foundStatusText(path) becomes the status
    // text.
    void fileFound(const std::string& path) override;
    // The status text of a found file: its path, as shownPath shows it.
    static std::string foundStatusText(const std::string& path);
    // A file could not be read: the status text says so.
    void fileUnreadable(const std::string& path, const std::string& reason) override;
    void folderUnreadable(const std::string& path, const std::string& reason) override;
    void fileTooLarge(const std::string& path) override;

    // A control whose value the next run reads has changed (the text of a
    // box, a check box), by the user, a picker or a drop. The status line
    // told of the last run, which no longer matches what the window shows:
    // it is emptied. During a run it is left to the run, whose own texts go
    // on and whose end the user waits to read.
    void inputChanged();

private:
    bool busy_ = false;
};

} // namespace sorvane::window
