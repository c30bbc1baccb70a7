#pragma once

#include <cstddef>
#include <string>

#include "fileops/read_ahead.h"
#include "fsys/file_services.h"

namespace sorvane::run {

class RunError;

// What the processing run needs of a window. The Qt window, the command-line
// tool and the tests each provide one. Read-outs return the control's state
// at the moment of the call: the run reads each value afresh where it uses it,
// so a change made during a yield applies from the next step on.
class RunWindow {
public:
    virtual ~RunWindow() = default;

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

    // Sets the status line's text (UTF-8; paths inside it keep their bytes).
    virtual void setStatus(const std::string& text) = 0;
    // Handles pending window input and returns without waiting.
    virtual void yieldToWindow() = 0;
    // The process button's enabled state.
    virtual void setSearchEnabled(bool enabled) = 0;
    // A modal box with the error icon and one OK button; returns when dismissed.
    virtual void showMessageBox(const std::string& text, const std::string& caption) = 0;

    // A file of the tree was found; by default its path, as shownPath shows
    // it, becomes the status text.
    virtual void fileFound(const std::string& path);
    // A link in the tree that the run does not follow (the link rules refused it).
    virtual void linkPassedOver(const std::string& /*path*/) {}
    // A file of the tree lost its mark.
    virtual void fileChanged(const std::string& /*path*/) {}
    // A file was changed without a new backup copy; `warning` says which and why.
    virtual void backupSkipped(const std::string& /*warning*/) {}
    // A file could not be read (it is passed over); `reason` is the system's.
    virtual void fileUnreadable(const std::string& /*path*/, const std::string& /*reason*/) {}
    // Whether a file that fails is only reported (fileFailed) and the run goes
    // on, instead of the run ending with the file or the directory error.
    virtual bool keepGoing() { return false; }
    // With keepGoing: a file failed; `error` names it and the reason.
    virtual void fileFailed(const RunError& /*error*/) {}
    // `done` of the tree's `total` files have been processed.
    virtual void progress(std::size_t /*done*/, std::size_t /*total*/) {}
};

} // namespace sorvane::run
