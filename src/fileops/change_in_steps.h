#pragma once

// One change of a file (changeOpenFile) taken in steps, so that a run can
// take many at once: the new files of each are written first, without
// names (stage); once the data of all is written out to the disk together,
// each backup is named (nameCopy), the names are written out, each file is
// renamed over (finish), and those names are written out before any change
// is told. With no batch every step happens in stage, as changeOpenFile has
// always made them, and nameCopy does nothing.

#include <memory>
#include <string>

#include "fileops/remove_bom.h"
#include "fsys/file_services.h"

namespace sorvane::fileops {

class ChangeInSteps {
public:
    // `file`, `steps` and `options` must outlive the object.
    ChangeInSteps(const fsys::FileServices& services, const fsys::FileRef& file, const ChangeSteps& steps,
                  const ChangeOptions& options, fsys::ChangeBatch* batch = nullptr);
    ChangeInSteps(const ChangeInSteps&) = delete;
    ChangeInSteps& operator=(const ChangeInSteps&) = delete;

    // Opens the file, confirms the prefix, then makes the backup copy and
    // the rewrite (each only written, when in a batch). False when nothing
    // more is to be done: done() tells what became of it. Throws as
    // changeOpenFile does.
    bool stage();
    // After stage answered false: the change must wait until the batch has
    // ended, and is then made whole by stage, called again.
    bool waits() const { return waits_; }
    // In a batch, once its data is written out: gives the backup copy its name.
    void nameCopy();
    // The batch could not write the backups' names out: the copy goes, and
    // the file is changed without one (told with `error`).
    void copyLost(int error);
    // Renames the rewrite over the file (in a batch, its backup's name
    // written out first) and answers what became of the change; once over,
    // only answers. Throws as changeOpenFile does, the copy made for it
    // removed then.
    const ChangeDone& finish();
    // A staged change that will not happen (the run ends before it): the
    // backup named for it goes, its new files with it.
    void abandon();
    // The batch could not write the new files' data out: nothing is named
    // (a backup named already goes), and the change fails with `error`
    // (IoError, as a rewrite whose data cannot be written out fails).
    [[noreturn]] void fail(int error);

private:
    // Removes the copy made for a change that does not happen, unless it is
    // another run's backup now; `changedMeanwhile`: the file was swapped or
    // replaced since it was opened.
    void removeMadeCopy(bool changedMeanwhile);
    // stage's steps: the file opened and its prefix confirmed (false: the
    // change is over), then its copy and rewrite.
    bool confirm();
    bool stageConfirmed();
    // After the copy was made, or its name found taken: a copy made, or
    // the earlier backup under its name, is the change's backup.
    void takeEarlierCopy();

    const fsys::FileServices& services_;
    const fsys::FileRef& file_;
    const ChangeSteps& steps_;
    const ChangeOptions& options_;
    fsys::ChangeBatch* batch_;
    std::unique_ptr<fsys::OpenFile> open_;
    std::string backupPath_; // as the run shows it
    fsys::BackupPlace place_;
    fsys::CopyMade copy_;
    int backupError_ = 0;
    fsys::Rewritten rewritten_;
    bool staged_ = false;
    bool finished_ = false;
    bool waits_ = false;
    ChangeDone done_;
};

} // namespace sorvane::fileops
