#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileops/walk_filter.h"
#include "run/run_window.h"

namespace sorvane::run {

// How a named path is taken: as a file only, as a directory tree only, or as
// whichever it is (a tree when it is a directory, a file otherwise).
enum class PathKind { file, tree, either };

struct NamedPath {
    std::string path;
    PathKind kind = PathKind::either;
};

enum class PathRunMode { strip, check };

struct PathRunRequest {
    std::vector<NamedPath> paths; // in the order given
    PathRunMode mode = PathRunMode::strip;
    fileops::WalkFilter filter;
    bool keepModTime = false; // a changed file and its backup keep the file's modification time
};

struct PathRunSummary {
    std::uint64_t files = 0;      // files looked at
    std::uint64_t dirs = 0;       // directories of the named trees, each root included
    std::uint64_t changed = 0;    // files that lost the mark
    std::uint64_t marked = 0;     // check mode: files that begin with the mark
    std::uint64_t otherMarks = 0; // check mode: files that begin with another byte order mark
    std::uint64_t unreadable = 0; // files that could not be read, and were passed over
};

// What a run over named paths reports besides the window's status texts.
class PathRunListener {
public:
    virtual ~PathRunListener() = default;
    // A file lost its mark; `named` when it was named rather than found in a
    // tree. `otherNames`: how many other names (hard links) it had, which
    // keep the old content.
    virtual void markRemoved(const std::string& path, bool named, std::uint64_t otherNames) = 0;
    // Check mode: a file begins with the mark.
    virtual void markFound(const std::string& path) = 0;
    // Check mode: a file begins with the byte order mark of another encoding
    // ("UTF-16 LE", ...) and is left alone.
    virtual void otherMarkFound(const std::string& path, const std::string& markName) = 0;
};

// One run over any number of named files and directory trees, taken in the
// order given. The settings (backup, extension, types, report) are the
// window's read-outs.
//  - A path named twice is taken once, and a file reached twice (named and in
//    a tree, or in two nested trees) is looked at once, where first reached.
//  - A named path is left out when the filter excludes one of its components.
//  - Every tree is walked first; when there is one, the found text counts all
//    files and directories of the run. Then each path is processed in turn,
//    and the run ends with one final text (when it covered a tree or more
//    than one path). With the report box, each tree gets its own report log:
//    the lines a run over that tree alone would write.
//  - Check mode changes nothing and writes no report log; it also reports
//    files that begin with the byte order mark of UTF-16 or UTF-32.
// A named path that is not there (not excluded, and not a file or directory
// as its kind asks): NamedPathError before anything is walked or changed.
// Throws RunError with the file or the directory error of the path being
// processed, naming the file that failed and the reason (a tree's report log
// gets it as its last line); what was done before stays done. With the
// window's keepGoing a file that fails is reported and the run goes on. `summary` holds the counts so
// far, also when the run throws.
void runPaths(RunWindow& window, const PathRunRequest& request, PathRunListener& listener,
              PathRunSummary& summary);

} // namespace sorvane::run
