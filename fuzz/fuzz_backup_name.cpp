// Checks how a backup name is formed from a file name and the backup-extension
// text, against known answers and against a second formulation of the rule:
// the name, ".backup.", then the typed text or, when it is empty, what follows
// the name's last "." found by scanning back from its last byte (directory
// parts included), cut to its first 255 bytes. The input is
// "fileName\0extensionText".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fileops/backup_name.h"

namespace {

using sorvane::fileops::backupName;

struct Known {
    std::string fileName;
    std::string extensionText;
    std::string backupName;
};

// The documented cases, and the 255-byte cut.
const Known kKnown[] = {
    {"D:\\site\\index.php", "bak", "D:\\site\\index.php.backup.bak"},
    {"index.php", "", "index.php.backup.php"},
    {"archive.tar.gz", "", "archive.tar.gz.backup.gz"},
    {"name.", "", "name..backup."},
    {"Makefile", "", "Makefile.backup."},
    {"D:\\site.old\\index", "", "D:\\site.old\\index.backup.old\\index"},
    {"a.php", " x. ", "a.php.backup. x. "},
    {"a.php", std::string(300, 'e'), "a.php.backup." + std::string(255, 'e')},
    {"a." + std::string(256, 'x'), "", "a." + std::string(256, 'x') + ".backup." + std::string(255, 'x')},
};

std::string secondFormulation(const std::string& fileName, const std::string& extensionText)
{
    std::string extension = extensionText;
    if (extension.empty()) {
        std::size_t start = fileName.size();
        while (start > 0 && fileName[start - 1] != '.')
            --start;
        if (start > 0)
            extension = fileName.substr(start);
    }
    if (extension.size() > 255)
        extension.erase(255);
    return fileName + ".backup." + extension;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool knownAnswersHold = [] {
        for (const Known& k : kKnown)
            if (backupName(k.fileName, k.extensionText) != k.backupName)
                return false;
        return true;
    }();
    if (!knownAnswersHold)
        std::abort();

    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string fileName = input.substr(0, split);
    const std::string extensionText = split == std::string::npos ? std::string() : input.substr(split + 1);
    if (backupName(fileName, extensionText) != secondFormulation(fileName, extensionText))
        std::abort();
    return 0;
}
