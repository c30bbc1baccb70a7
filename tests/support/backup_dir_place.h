#pragma once

// A scratch folder with a tree `site` and a backup folder `bak` beside it,
// and `place`: where the scratch folder lies below `bak`, as --backup-dir
// mirrors each file's full path (POSIX).

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "support/temp_dir.h"

namespace sorvane::testing {

struct BackupDirPlace : ::testing::Test {
    TempDir dir;
    std::string site = dir / "site";
    std::string bak = dir / "bak";
    std::string place; // where dir lies, as the backup folder mirrors it

    void SetUp() override
    {
        char real[PATH_MAX];
        ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
        place = bak + real;
    }

    // site/index.php and site/lib/util.php, marked, and site/lib/db.php,
    // without; bak empty, the runner's alone.
    void makeSite()
    {
        std::system(("rm -rf '" + site + "' '" + bak + "'").c_str());
        writeFile(site + "/index.php", kBom + "index");
        writeFile(site + "/lib/util.php", kBom + "util");
        writeFile(site + "/lib/db.php", "db");
        ASSERT_EQ(::mkdir(bak.c_str(), 0700), 0);
    }

    // `text` with every "@" replaced by dir and every "^" by place.
    std::string at(std::string text) const
    {
        for (std::size_t i; (i = text.find_first_of("@^")) != std::string::npos;)
            text.replace(i, 1, text[i] == '@' ? dir.path() : place);
        return text;
    }
};

} // namespace sorvane::testing
