/*
 * Builds the run's messages and those of both command lines by putting values into fixed Russian
 * text in UTF-8. The functions keep no state and print nothing; each returns a new string. Names
 * and paths go in byte for byte, so a caller that wants control characters escaped must do that
 * first, as shownPath does. Only the two usage texts end with a line break.
 */
#include "run/texts.h"

#include "run/run_settings.h"

namespace sorvane::text {

std::string fileChangedText(const std::string& fileName)
{
    return "Файл " + fileName + " успешно изменен";
}

std::string foundText(std::uint64_t files, std::uint64_t dirs)
{
    // Files come first, then folders. Both have the same type, so swapped arguments would still
    // compile: (12, 3) gives "Найдено 12 файлов в 3 каталогах".
    return "Найдено " + std::to_string(files) + " файлов в " + std::to_string(dirs) + " каталогах";
}

std::string finalText(std::uint32_t changed)
{
    return "Поиск завершен. Найдено и поправленно " + std::to_string(changed) + " файлов";
}

} // namespace sorvane::text

namespace sorvane::text::cli {

std::string checkSummary(std::uint64_t looked, std::uint64_t marked)
{
    // The files looked at come first, then those among them that begin with the mark: (40, 2)
    // gives "Проверено 40 файлов, начинаются с BOM: 2".
    return "Проверено " + std::to_string(looked) + " файлов, начинаются с BOM: " + std::to_string(marked);
}

std::string progress(std::size_t done, std::size_t total)
{
    // Both counts are printed as they are and nothing is divided, so a total of 0 needs no special
    // case.
    return "Обработано " + std::to_string(done) + " из " + std::to_string(total) + " файлов";
}

std::string linkPassedOver(const std::string& path)
{
    return "Ссылка пропущена: " + path;
}

std::string usage(const std::string& program)
{
    // A default-constructed RunSettings supplies the backup extension and the types quoted below,
    // so a changed initialiser there reaches the help text by itself.
    const run::RunSettings defaults;
    // The rest is literal: option names, exit codes and the report's name, which kReportFileName
    // also holds. A change to one of these must be repeated here by hand. Descriptions start after
    // 27 characters; the longest entry, "--exclude-from ФАЙЛ", takes 25 with its indent, so a
    // longer one would mean moving the whole column.
    return "Использование: " + program +
           " [ПАРАМЕТРЫ] [--] ПУТЬ...\n"
           "Удаляет UTF-8 BOM (EF BB BF) из начала файлов и из всех подходящих файлов каталогов.\n"
           "\n"
           "  ПУТЬ                     файл или каталог (со всеми подкаталогами); можно указать\n"
           "                           несколько, они обрабатываются по порядку, повторы - один раз\n"
           "  -f, --file ФАЙЛ          обработать этот файл\n"
           "  -d, --dir КАТАЛОГ        обработать все подходящие файлы каталога и его подкаталогов\n"
           "      --no-backup          не делать копии файлов (по умолчанию копии делаются)\n"
           "      --backup-ext ТЕКСТ   расширение копий (по умолчанию \"" +
           defaults.backupExt +
           "\"; \"\" - расширение самого файла)\n"
           "      --types ШАБЛОНЫ      типы файлов через \";\" (по умолчанию \"" +
           defaults.types +
           "\")\n"
           "      --exclude ШАБЛОН     пропустить каталог или файл с подходящим именем (можно повторять)\n"
           "      --exclude-from ФАЙЛ  шаблоны для --exclude из файла, по одному в строке\n"
           "      --hidden             обходить и скрытые каталоги\n"
           "      --keep-mtime         сохранить время изменения у файла и его копии\n"
           "      --report             записать отчет report-sorvane.log в каждый КАТАЛОГ\n"
           "      --check              ничего не менять: вывести файлы, которые начинаются с BOM\n"
           "      --exit-changed       код возврата 1, если изменен хотя бы один файл\n"
           "  -0, --null               выводить только пути, каждый с байтом NUL в конце\n"
           "      --json               выводить по одному объекту JSON в строке\n"
           "      --no-follow          не переходить по символическим ссылкам внутри КАТАЛОГА\n"
           "  -q, --quiet              выводить только ошибки\n"
           "  -v, --verbose            выводить также каждый найденный файл и пропущенные ссылки\n"
           "  -h, --help               эта справка\n"
           "      --version            версия программы\n"
           "\n"
           "Копия файла: имя файла + \".backup.\" + расширение; существующая копия не перезаписывается.\n"
           "\n"
           "Код возврата: 0 - готово (с --check: файлов с BOM нет); 1 - --check нашел файлы с BOM\n"
           "или, с --exit-changed, изменен хотя бы один файл; 2 - ошибка в параметрах или ничего\n"
           "не указано; 3 - ошибка при обработке.\n";
}

// The argument errors from here on start in lower case and do not contain the program name, which
// leaves room for it as a prefix.
std::string extraArgument(const std::string& argument)
{
    return "лишний аргумент: " + argument;
}

std::string unknownOption(const std::string& option)
{
    return "неизвестный параметр: " + option;
}

std::string missingValue(const std::string& option)
{
    return "параметру " + option + " нужно значение";
}

std::string conflictingOptions(const std::string& first, const std::string& second)
{
    // The options are named in the order given; nothing here checks whether they really conflict.
    return "параметры " + first + " и " + second + " несовместимы";
}

std::string unreadableExcludeFile(const std::string& fileName)
{
    return "не удается прочитать файл шаблонов: " + fileName;
}

std::string otherMarkNote(const std::string& path, const std::string& markName)
{
    // `markName` goes in as given, so it must already be readable, such as "UTF-16 LE".
    return path + ": начинается с метки порядка байтов " + markName +
           ", это не UTF-8; Sorvane оставляет такой файл без изменений";
}

std::string seeHelp(const std::string& program)
{
    return "Подробнее: " + program + " --help";
}

} // namespace sorvane::text::cli

namespace sorvane::text::window_args {

std::string usage(const std::string& program)
{
    // The field names "Файл" and "Директория" repeat kFileLabel and kDirLabel without their
    // colons, so renaming a label means changing this text too. No defaults are quoted, hence no
    // RunSettings.
    return "Использование: " + program +
           " [ПАРАМЕТРЫ] [ФАЙЛ] [КАТАЛОГ]\n"
           "Открывает окно для удаления UTF-8 BOM (EF BB BF) из начала файлов.\n"
           "ФАЙЛ попадает в поле \"Файл\", КАТАЛОГ - в поле \"Директория\", в любом порядке.\n"
           "\n"
           "  -h, --help     эта справка\n"
           "      --version  версия программы\n"
           "\n"
           "Принимаются и параметры Qt (например, -platform, -style).\n"
           "Без окна, из сценариев: sorvane-cli --help.\n";
}

} // namespace sorvane::text::window_args
