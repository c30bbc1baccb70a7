#include "fileops/change_in_steps.h"

#include "fileops/backup_place.h"
#include "fsys/io_error.h"

namespace sorvane::fileops {

ChangeInSteps::ChangeInSteps(const fsys::FileServices& services, const fsys::FileRef& file,
                             const ChangeSteps& steps, const ChangeOptions& options, fsys::ChangeBatch* batch)
    : services_(services), file_(file), steps_(steps), options_(options), batch_(batch)
{
}

bool ChangeInSteps::stage()
{
    if (!open_ && !confirm())
        return false;
    if (batch_ && !batch_->takes(*open_)) {
        batch_ = nullptr;
        waits_ = true;
        return false;
    }
    waits_ = false;
    return stageConfirmed();
}

bool ChangeInSteps::confirm()
{
    // The size limit of a head check that only looks: the bytes alone decide.
    constexpr std::uint64_t kAnySize = static_cast<std::uint64_t>(-1);
    // The head check, the backup and the rewrite read the file through one
    // opening: the backup is a copy of the very file rewritten.
    open_ = services_.openForChange(file_);
    // Asked of the very opening the change reads: what was met before under
    // another name (a link beside it) is the same entry now, whatever stood
    // under the name when the walk met it.
    if (steps_.firstTime && !steps_.firstTime(*open_)) {
        finished_ = true;
        return false;
    }
    // The head may have been read ahead, and the file changed since (an
    // earlier step of the run may have reached it through a link): a copy is
    // a backup only of a file that begins with the prefix now, and only a
    // file below the size limit is changed.
    const fsys::Head now = services_.openHeadMatches(*open_, steps_.prefix, kAnySize);
    if (now == fsys::Head::unreadable) {
        // A file that cannot be read now is a failed change, as the rewrite
        // would find it: never one passed over.
        const int readError = services_.headMatches(file_, steps_.prefix, kAnySize).error;
        throw fsys::IoError("read", file_.path, readError != 0 ? readError : fsys::kErrorNotFound);
    }
    finished_ = true; // until staged
    if (now != fsys::Head::matches)
        return false;
    if (!steps_.notPrefix.empty() &&
        services_.openHeadMatches(*open_, steps_.notPrefix, kAnySize) == fsys::Head::matches)
        return false; // it begins with a longer prefix now, which names another change
    if (services_.openHeadMatches(*open_, steps_.prefix, kTooLarge) != fsys::Head::matches) {
        done_.tooLarge = true;
        return false;
    }
    finished_ = false;
    return true;
}

bool ChangeInSteps::stageConfirmed()
{
    open_->batch = batch_;
    if (options_.makeBackup) {
        if (!backupPlaceOf(services_, file_, options_.backupExtensionText, options_.backupDir, place_,
                           backupPath_))
            copy_.whyNot = fsys::kErrorNotFound;
        else
            copy_ = services_.copyOpen(*open_, place_, options_.modTime);
        takeEarlierCopy();
    }
    backupError_ = copy_.whyNot;
    // A copy made for a change that does not happen is no backup of anything.
    try {
        rewritten_ = steps_.rewrite(*open_);
    } catch (...) {
        removeMadeCopy(false);
        throw;
    }
    staged_ = rewritten_.staged;
    if (!staged_)
        finish();
    return staged_;
}

void ChangeInSteps::nameCopy()
{
    if (!copy_.staged)
        return;
    copy_ = services_.nameCopy(*open_);
    takeEarlierCopy();
    backupError_ = copy_.whyNot;
}

void ChangeInSteps::takeEarlierCopy()
{
    if (copy_.made)
        copy_.whyNot = 0;
    // A backup left by an earlier run that holds these very bytes (the run
    // ended before the rewrite) keeps the file's content as well, once it
    // is written out as a new one is.
    else if (copy_.whyNot == fsys::kErrorExists && services_.sameContent(file_, place_))
        copy_.whyNot = services_.writeOutBackup(file_, place_);
}

void ChangeInSteps::copyLost(int error)
{
    if (!copy_.made)
        return;
    services_.removeCopy(file_, place_, copy_.id);
    copy_.made = false;
    backupError_ = error;
}

void ChangeInSteps::removeMadeCopy(bool changedMeanwhile)
{
    if (!copy_.made)
        return;
    // Another run over the same file may have found this copy under the
    // backup's name, holding the bytes it would copy, taken it for its
    // own backup and changed the file: that is why this change did not
    // happen. A copy that is the backup of the file as it stands now is
    // that run's only backup, and stays. So is one that still holds the
    // very bytes under the file's name: the other run's rename may be
    // under way, the old file still showing under the name for a moment
    // (asked first: the name goes from the old file to the new one, never
    // back, so one of the two questions sees the other run's change).
    try {
        if (changedMeanwhile && services_.sameContent(file_, place_))
            return;
        if (steps_.backupOfNow(place_))
            return;
    } catch (const fsys::IoError&) {
        // Not known to be anyone's backup: removed as made for nothing.
    }
    services_.removeCopy(file_, place_, copy_.id);
}

void ChangeInSteps::fail(int error)
{
    abandon();
    throw fsys::IoError("rename", file_.path, error);
}

void ChangeInSteps::abandon()
{
    if (finished_)
        return;
    finished_ = true;
    staged_ = false;
    removeMadeCopy(false);
}

const ChangeDone& ChangeInSteps::finish()
{
    if (finished_)
        return done_;
    finished_ = true;
    if (staged_) {
        staged_ = false;
        try {
            rewritten_ = services_.nameRewrite(*open_);
        } catch (...) {
            removeMadeCopy(false);
            throw;
        }
    }
    if (!rewritten_.done) {
        removeMadeCopy(!rewritten_.refused);
        done_.refused = rewritten_.refused;
        return done_;
    }
    done_.changed = true;
    done_.otherNames = rewritten_.otherNames;
    done_.notWrittenOut = rewritten_.notWrittenOut;
    if (rewritten_.backupLost != 0)
        backupError_ = rewritten_.backupLost; // the copy could not be written out, and went
    if (backupError_ != 0 && options_.backupSkipped)
        options_.backupSkipped(backupPath_, backupError_);
    if (options_.makeBackup && options_.backupDir && backupError_ == 0)
        done_.backupAt = backupPath_;
    return done_;
}

} // namespace sorvane::fileops
