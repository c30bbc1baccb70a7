#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileops/read_ahead.h"
#include "fileops/walk_filter.h"
#include "fsys/file_services.h"
#include "run/run_error.h"
#include "run/run_observer.h"
#include "run/run_settings.h"

namespace sorvane::run {

// How a named path is taken: as a file only, as a directory tree only, or as
// whichever it is (a tree when it is a directory, a file otherwise).
enum class PathKind { file, tree, either };

struct NamedPath {
    std::string path;
    PathKind kind = PathKind::either;
};

// strip: remove the mark; check: only tell who has it; removeBackups: remove
// the backups the run made of each file (listBackups: only tell them);
// restore: give each file its backup's bytes back (listRestore: only tell
// which would get them).
enum class RunMode { strip, check, removeBackups, listBackups, restore, listRestore };

// Everything a run is given, read once when it starts: the windows fill it
// from their controls, the command line from its options. Nothing a user
// changes while the run goes on reaches it.
struct RunSetup {
    std::vector<NamedPath> paths; // in order: the windows' file box, then their directory box
    RunMode mode = RunMode::strip;
    bool makeBackup = true;
    std::string backupExt = kDefaultBackupExt;
    std::string types = kDefaultTypes;
    bool makeReport = false;
    bool keepModTime = false; // a changed file and its backup keep the file's modification time
    std::string backupDir;    // where backups go instead of beside each file; empty: beside
    fileops::WalkFilter filter;
    unsigned jobs = fileops::defaultJobs(); // threads reading ahead (1: the run's own only; 0: chosen)
    bool keepGoing = false;                 // a file that fails is told (fileFailed) and the run goes on
    // A file whose .editorconfig settings ask for "charset = utf-8-bom" keeps
    // its mark (markKept); only where the build reads settings files
    // (fsys::charsetSettingsBuilt).
    bool editorConfig = false;
    // Strip mode: a file that begins with the mark of UTF-16 or UTF-32 is
    // rewritten as UTF-8 without a mark, with the same backup, checks and
    // report log as a strip (madeUtf8); one whose bytes are not text in the
    // form its mark names is left as it is and told (notTextInItsForm). Check
    // mode: such files are told as files a run would change.
    bool toUtf8 = false;
};

struct RunSummary {
    std::uint64_t files = 0;          // files looked at, each once
    std::uint64_t dirs = 0;           // folders of the named trees, each once, each root included
    std::uint64_t changed = 0;        // files that lost the mark
    std::uint64_t withoutBackup = 0;  // of those, files without a new backup copy
    std::uint64_t marked = 0;         // check mode: files that begin with the mark
    std::uint64_t otherMarks = 0;     // check mode: files that begin with another byte order mark
    std::uint64_t unreadable = 0;     // files that could not be read, and were passed over
    std::uint64_t unreadableDirs = 0; // folders that could not be opened or read, and were passed over
    std::uint64_t tooLarge = 0;       // files that begin with the mark and are too large to change
    std::uint64_t readOnly = 0;       // check mode: of the marked files, those a run would stop at
    std::uint64_t backups = 0;        // removeBackups, listBackups: backups removed (or to remove);
                                      // restore, listRestore: files restored (or to restore)
    std::uint64_t notBackups = 0;     // the backup modes: files under a backup's name left alone, and
                                      // with restore, listRestore: their files
    std::uint64_t outdated = 0;       // of those, backups whose file changed since (BackupMatch::outdated)
    std::uint64_t kept = 0;           // files that begin with the mark and keep it (editorConfig)
    std::uint64_t converted = 0;      // toUtf8: of `changed`, the files made UTF-8
    std::uint64_t notText = 0;        // toUtf8: files whose bytes are not text in their mark's form, left
};

// The one run behind every front end: the named files and trees of `setup`,
// in the order named, through `services`, shown through `observer`.
//
//  1. Every named path must be there (not excluded, and a file or directory
//     as its kind asks): NamedPathError before anything is opened, walked or
//     changed. A named path is left out when the filter excludes one of its
//     components.
//  2. Named paths are known by identity, never by spelling: a tree whose
//     folder was named before, and a file whose entry was named before, are
//     taken once. With the report box, every tree's report log is opened
//     now, before anything is walked or changed; one that cannot be is the
//     tree's directory error.
//  3. The trees are walked, each folder once in the whole run (a tree that
//     holds another named tree is walked first, the other then takes its
//     part of that walk). A file that is both named and in a named tree is
//     taken once, at its first place; so is a file that the walks list under
//     a link and under its own name, or under two links (see FilePlaces),
//     while two hard-linked names stay two files.
//  4. When there is a tree, the found text counts every file and folder of
//     the run. Then each named path is processed in turn; a tree's report
//     log holds what a run over that tree alone would write: its own found
//     count, a line for each of its files that changed (or failed, or was
//     unreadable), whichever step took it, and its own final count. The run
//     ends with one final text, for every file it changed (when it covered a
//     tree or more than one path).
//     With a backup folder (and backups made), it is opened before anything
//     is walked: one that cannot be used, or that lies in a named tree, holds
//     a named tree or a named file, or is one, is a NamedPathError. Each
//     report log then names every backup its changed files got.
//  5. removeBackups takes, for each file of the run, the file under its
//     backup's name (beside it, or under the backup folder) and removes it
//     only when it is that file's backup as the run made it: the mark and
//     then exactly the file's bytes; anything else there is left and told.
//     listBackups tells the same and removes nothing. Neither writes a
//     report log.
//     restore takes the same backups of files that stand under their own
//     names (not links) and gives each file the backup's bytes back, with
//     the file's own access and the backup's modification time, then
//     removes the backup; a backup that does not match, or a file that is a
//     link, is left and told, and so is its file. listRestore tells the
//     files it would restore and changes nothing. Neither writes a report
//     log.
//  6. Check mode changes nothing and writes no report log; it tells files
//     that begin with the mark and those with the byte order mark of UTF-16
//     or UTF-32.
//  7. With editorConfig, a file that begins with the mark and whose
//     .editorconfig settings ask for it keeps it, in either mode: it is told
//     (markKept), neither changed nor counted as marked.
//
// Throws RunError with the file or the directory error of the path being
// processed, naming the file that failed and the reason; every report log
// still open gets the error as its last line, and what was done before stays
// done. `summary` holds the counts so far, also when the run throws.
void processPaths(const fsys::FileServices& services, const RunSetup& setup, RunObserver& observer,
                  RunSummary& summary);

} // namespace sorvane::run
