#pragma once

#include <string>
#include <vector>

namespace sorvane::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds when the
// object goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Writes `bytes` to `path`, creating missing parent directories.
void writeFile(const std::string& path, const std::string& bytes);
// The whole content of `path`; throws when it cannot be read.
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void makeDirs(const std::string& path);
// The lines of a report log, each without its CR LF; throws when the last
// line lacks CR LF.
std::vector<std::string> reportLines(const std::string& path);
// Names in `dir`, sorted, "." and ".." left out.
std::vector<std::string> listDir(const std::string& dir);

// The mark, for building fixtures.
inline const std::string kBom = "\xEF\xBB\xBF";

// The reason the program gives for a marked file its owner may not write.
inline const std::string kReadOnlyReason =
    "файл только для чтения: у владельца нет права записи, поможет chmod u+w";

} // namespace sorvane::testing
