#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fileops/callbacks.h"
#include "fsys/file_services.h"

namespace sorvane::fileops {

// The UTF-8 byte order mark, counted only at the very start of a file.
inline constexpr char kMark[] = "\xEF\xBB\xBF";
inline constexpr std::size_t kMarkSize = 3;

// Files of this size or more are never changed (their content is treated as
// empty), and are told as too large when they begin with the mark.
inline constexpr std::uint64_t kTooLarge = 2147483647u; // 2^31 - 1

// Removes the mark from the start of `file` and answers whether it did.
//  - A file that is not a regular file (or a link the services do not
//    follow): false, and nothing else happens (`yieldToWindow` is not called).
//  - Otherwise `yieldToWindow` is called exactly once, after the file's head
//    was read and the file closed again.
//  - A file that does not begin with the mark, cannot be read, or is too
//    large: false, untouched, no backup.
//  - With `makeBackup`, the mark is confirmed on the file and a backup copy
//    (see backupName) is made first beside
//    the file's name; an existing backup stays as it is, and none is made
//    where the backup name would lie in another folder. When no copy could
//    be made and no file with the same bytes stands under the backup name
//    already, the file is still changed, and then `backupSkipped` (if given)
//    hears of it with the backup's path.
//  - A file of kTooLarge bytes or more that begins with the mark: false,
//    untouched, no backup, and `tooLarge` (if given) is set.
//  - The file is then rewritten without the mark, atomically; a mark
//    repeated right after it goes in the same rewrite, so that no change
//    leaves a file that begins with the mark.
//    When that does not happen (the file changed meanwhile, or the rewrite
//    failed), the backup copy this call made is removed again, unless it is
//    the backup of the file as it now stands (another run took it for its
//    own and changed the file); one that was there before stays.
//  - With `backupDir` the backup goes there instead, at the file's folder's
//    place below it (FileServices::placeOf), under the same name; then
//    `backupAt` (if given) gets the backup's path when one holds the file's
//    old content (made now, or the same bytes left by an earlier run).
//  - With ModTime::kept the rewritten file and its backup keep the file's
//    modification time.
//  - When the file was changed, `otherNames` (if given) gets how many other
//    names (hard links) it had; those keep the old content.
// Throws fsys::IoError when the rewrite fails (a read-only file among others),
// and when the file, found marked, can no longer be opened or read for its
// backup or its rewrite; the file then keeps its old content.
bool removeBom(const fsys::FileServices& services, const fsys::FileRef& file, bool makeBackup,
               const std::string& backupExtensionText, const YieldFn& yieldToWindow,
               fsys::ModTime modTime = fsys::ModTime::fresh, const BackupSkippedFn& backupSkipped = nullptr);

// The head check removeBom begins with; only reads, so it may run ahead of
// the run on another thread. For Head::unreadable `readError` (if given) gets
// the system's error code. A hint, whatever the file's size: a file too large
// to change matches too, and is told so when its change confirms the head.
fsys::Head readMarkHead(const fsys::FileServices& services, const fsys::FileRef& file,
                        int* readError = nullptr);

// The first `count` bytes of `file` as FileServices::peekPrefix gives them
// and, where they begin with the mark, what would stop a change of the file:
// in `head` the head check of a change (Head::differs for a file of
// kTooLarge bytes or more), in `readOnly` whether its owner may not write it
// (a change is refused); judged through the same opening where the services
// can.
std::optional<std::string> peekWithMarkHead(const fsys::FileServices& services, const fsys::FileRef& file,
                                            std::size_t count, bool (*matter)(std::string_view bytes),
                                            fsys::Head& head, bool& readOnly, int* readError);

// removeBom with its head check already made (by readMarkHead), perhaps a
// while ago: the head is a hint, confirmed on the file before anything is
// made or changed. `notWrittenOut` gets ChangeDone's.
bool removeBomAfterHead(const fsys::FileServices& services, const fsys::FileRef& file, fsys::Head head,
                        bool makeBackup, const std::string& backupExtensionText, const YieldFn& yieldToWindow,
                        fsys::ModTime modTime = fsys::ModTime::fresh,
                        const BackupSkippedFn& backupSkipped = nullptr, std::uint64_t* otherNames = nullptr,
                        const fsys::FolderPtr& backupDir = nullptr, std::string* backupAt = nullptr,
                        bool* tooLarge = nullptr, int* notWrittenOut = nullptr);

// The steps of one change of a file through one opening (changeOpenFile):
// the prefix the file must begin with now (and not `notPrefix`, a longer
// one that names another change), the rewrite, and whether a backup copy
// made for a change that did not happen is the backup of the file as it now
// stands, which another run made and must keep.
struct ChangeSteps {
    std::string prefix;
    std::string notPrefix;
    std::function<fsys::Rewritten(const fsys::OpenFile& open)> rewrite;
    std::function<bool(const fsys::BackupPlace& place)> backupOfNow;
    // Whether the file just opened for the change is met for the first time
    // in the run (a file changed already is only looked at); null: always.
    std::function<bool(const fsys::OpenFile& open)> firstTime;
};
struct ChangeOptions {
    bool makeBackup = false;
    const std::string& backupExtensionText;
    fsys::ModTime modTime = fsys::ModTime::fresh;
    const BackupSkippedFn& backupSkipped;
    const fsys::FolderPtr& backupDir;
};
// What became of it: changed, too large (kTooLarge bytes or more: left as
// it is), or refused by the rewrite (left as it is, no backup left).
struct ChangeDone {
    bool changed = false;
    bool tooLarge = false;
    bool refused = false;
    std::uint64_t otherNames = 0;
    std::string backupAt;  // under a backup folder: the backup's path
    int notWrittenOut = 0; // changed, but not surely to outlast a power cut (Rewritten's)
};
// The steps of a strip of the mark from `file` (removeBomAfterHead's).
ChangeSteps markRemovalSteps(const fsys::FileServices& services, const fsys::FileRef& file,
                             fsys::ModTime modTime);

// removeBomAfterHead's steps for any rewrite, once the head said the file
// is one to change: opens it, confirms the prefix, makes the backup, then
// rewrites; see removeBomAfterHead for what happens to the backup when the
// change does not happen. Throws as removeBomAfterHead does.
ChangeDone changeOpenFile(const fsys::FileServices& services, const fsys::FileRef& file,
                          const ChangeSteps& steps, const ChangeOptions& options);

// Whether the file begins with the mark; reads only its first bytes. Used by
// the check mode, which changes nothing.
bool beginsWithMark(const fsys::FileServices& services, const fsys::FileRef& file);

} // namespace sorvane::fileops
