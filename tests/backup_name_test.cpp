/*
 * Checks, on names alone, how a backup's name is formed and how backups are recognised among the
 * entries of a folder. A name is the file's name, ".backup." and an extension, and both tests hold
 * to that form and to an extension of at most 255 characters. Each runs a table of cases and
 * labels a failure with its row.
 */
#include "fileops/backup_name.h"

#include <gtest/gtest.h>

#include "fileops/backup_filter.h"

using sorvane::fileops::backupName;
using sorvane::fileops::dropBackupCopies;
using sorvane::fileops::isBackupNameOf;

TEST(BackupName, FormsNameFromTheExtensionTextOrTheFileName)
{
    // Longer than the limit of 255, so the expected name has its extension cut. The case with 300
    // characters before the "." shows that the file's own name is not cut.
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

TEST(BackupFilter, DropsTheBackupCopiesOfSiblings)
{
    // The longest extension backupName gives. One character more and the name can be no backup, so
    // that entry is kept.
    const std::string ext255(255, 'e');
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> kept;
    } cases[] = {
        {"own extension", {"index.php", "index.php.backup.php"}, {"index.php"}},
        {"stacked layers", {"a.php", "a.php.backup.php", "a.php.backup.php.backup.php"}, {"a.php"}},
        {"a layer whose source is gone",
         {"a.php.backup.php", "a.php.backup.php.backup.php"},
         {"a.php.backup.php"}},
        {"any extension", {"a.php", "a.php.backup.bak", "a.php.backup."}, {"a.php"}},
        {"no sibling", {"b.php", "a.php.backup.php"}, {"b.php", "a.php.backup.php"}},
        {"longest extension", {"a", "a.backup." + ext255}, {"a"}},
        {"longer than any extension", {"a", "a.backup." + ext255 + "e"}, {"a", "a.backup." + ext255 + "e"}},
        {"infix elsewhere", {"a.php", "x.backup.a.php"}, {"a.php", "x.backup.a.php"}},
        {"letter case counts", {"A.php", "a.php.backup.php"}, {"A.php", "a.php.backup.php"}},
    };
    // An entry can be a source and a backup at once. With a.php gone, a.php.backup.php has no
    // source and stays, yet it still makes its own backup go.
    for (const Case& c : cases) {
        std::vector<sorvane::fsys::DirEntry> entries;
        for (const std::string& name : c.names)
            entries.push_back({name, 0});
        dropBackupCopies(entries);
        std::vector<std::string> kept;
        for (const auto& entry : entries)
            kept.push_back(entry.name);
        // Comparing the vectors checks the order of the kept entries as well.
        EXPECT_EQ(kept, c.kept) << c.what;
    }
    EXPECT_TRUE(isBackupNameOf("index.php.backup.bak", "index.php"));
    // Without the dot after "backup" the infix is incomplete, so this is an ordinary name.
    EXPECT_FALSE(isBackupNameOf("index.php.backup", "index.php"));
    EXPECT_FALSE(isBackupNameOf("index.php", "index.php"));
}
