// Checks how a backup name is formed from a file name and the backup-extension
// text: the file name stays whole at the front, ".backup." follows, and the
// extension is the typed text or what follows the name's last ".", never
// longer than 255 bytes. The input is "fileName\0extensionText".

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fileops/backup_name.h"

using sorvane::fileops::backupName;
using sorvane::fileops::kMaxBackupExtension;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string fileName = input.substr(0, split);
    const std::string extensionText = split == std::string::npos ? std::string() : input.substr(split + 1);

    const std::string name = backupName(fileName, extensionText);
    const std::string head = fileName + ".backup.";
    if (name.compare(0, head.size(), head) != 0)
        std::abort();
    const std::string extension = name.substr(head.size());
    if (extension.size() > kMaxBackupExtension)
        std::abort();

    std::string expected;
    if (!extensionText.empty()) {
        expected = extensionText;
    } else {
        const std::size_t dot = fileName.rfind('.');
        expected = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    }
    expected.resize(std::min(expected.size(), kMaxBackupExtension));
    if (extension != expected)
        std::abort();
    return 0;
}
