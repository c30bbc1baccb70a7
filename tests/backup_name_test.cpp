#include "fileops/backup_name.h"

#include <gtest/gtest.h>

using sorvane::fileops::backupName;

TEST(BackupName, FormsNameFromTheExtensionTextOrTheFileName)
{
    const std::string ext300(300, 'e');
    struct Case {
        std::string fileName;
        std::string extensionText;
        std::string expected;
    } cases[] = {
        {"/srv/site/index.php", "bak", "/srv/site/index.php.backup.bak"},
        {"index.php", "", "index.php.backup.php"},                           // the file's own extension
        {"archive.tar.gz", "", "archive.tar.gz.backup.gz"},                  // only after the last "."
        {"name.", "", "name..backup."},                                      // ends with "."
        {"Makefile", "", "Makefile.backup."},                                // no "." at all
        {"/srv/site.old/index", "", "/srv/site.old/index.backup.old/index"}, // "." in a directory
        {"a.php", " x ", "a.php.backup. x "},                                // used exactly as typed
        {"a.php", ext300, "a.php.backup." + std::string(255, 'e')},
        {std::string(300, 'n') + ".p", "", std::string(300, 'n') + ".p.backup.p"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backupName(c.fileName, c.extensionText), c.expected) << c.fileName;
}
