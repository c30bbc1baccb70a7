#pragma once

// The example site that the run's, the command line's and the Windows tests
// share, and the report log a run over it writes with the defaults:
//
//   index.php      begins with the mark
//   readme.txt     begins with the mark, but the default types leave it alone
//   lib/db.php     plain
//   lib/util.php   begins with the mark

#include <string>

#include "base/separator.h"
#include "support/temp_dir.h"
#include "text/encoding.h"

namespace sorvane::testing::example_site {

// The files' contents after the mark.
inline const std::string kIndex = "<?php echo 1;\r\n";
inline const std::string kReadme = "text";
inline const std::string kDb = "<?php // db\n";
inline const std::string kUtil = "<?php // util\n";

// `relative` ("lib/util.php") in the site at `root`, with the platform's separators.
inline std::string pathIn(const std::string& root, std::string relative)
{
    for (char& c : relative) {
        if (c == '/')
            c = base::kSeparator;
    }
    return root + base::kSeparator + relative;
}

// Writes the site into the folder `root`.
inline void write(const std::string& root)
{
    writeFile(pathIn(root, "index.php"), kBom + kIndex);
    writeFile(pathIn(root, "readme.txt"), kBom + kReadme);
    writeFile(pathIn(root, "lib/db.php"), kDb);
    writeFile(pathIn(root, "lib/util.php"), kBom + kUtil);
}

// The bytes of the report log that a run over the site at `root` writes.
inline std::string reportLog(const std::string& root)
{
    return text::toCp1251("Найдено 3 файлов в 2 каталогах\r\n"
                          "-------------------\r\n"
                          "Удаляем BOM из файла: " +
                          pathIn(root, "index.php") +
                          "\r\n"
                          "Удаляем BOM из файла: " +
                          pathIn(root, "lib/util.php") +
                          "\r\n"
                          "-------------------\r\n"
                          "Поиск завершен. Найдено и поправленно 2 файлов\r\n");
}

} // namespace sorvane::testing::example_site
