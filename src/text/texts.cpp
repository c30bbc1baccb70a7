#include "text/texts.h"

#include "text/translation.h"

// Marks a source text for xgettext (tools/update-po); the text stays as it is.
#define N_(text) text
// Marks a counted text: its singular and its plural, as two arguments.
#define NP_(singular, plural) singular, plural

namespace sorvane::text {

namespace {

// `text` with "%1", "%2", ... replaced by args[0], args[1], ... in one pass.
std::string substitute(const std::string& text, std::initializer_list<std::string> args)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const std::size_t n = static_cast<std::size_t>(next - '1');
        if (text[i] == '%' && next >= '1' && next <= '9' && n < args.size()) {
            out += args.begin()[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A counted text in the user's language, in the form its language uses for
// `count`, with "%1", ... replaced as format() does.
std::string formatPlural(const char* singular, const char* plural, std::uint64_t count,
                         std::initializer_list<std::string> args)
{
    return substitute(trPlural(singular, plural, static_cast<unsigned long>(count)), args);
}

} // namespace

const char kValidationMessage[] = N_("Необходимо указать файл или директорию для обработки");
const char kValidationCaption[] = N_("Ошибка открытия");
const char kFileErrorPrefix[] = N_("Ошибка при обработке файла: ");
const char kDirErrorPrefix[] = N_("Ошибка при обработке каталога: ");
const char kChangedLinePrefix[] = N_("Удаляем BOM из файла: ");
const char kFileNotFound[] = N_("Файл не найден: ");
const char kDirNotFound[] = N_("Каталог не найден: ");
const char kDirNamedAsFile[] = N_("Это каталог, а не файл: ");
const char kFileNamedAsDir[] = N_("Это файл, а не каталог: ");
const char kNotARegularFile[] = N_("Это не обычный файл: ");
// TRANSLATORS: the window's status line after a run that an error stopped;
// the error's message box says which.
const char kRunStopped[] = N_("Обработка остановлена из-за ошибки");
const char kBackupDirUnusable[] = N_("Каталог копий нельзя использовать: ");
const char kBackupDirOverlaps[] = N_("Каталог копий и обрабатываемый путь лежат один в другом: ");

std::string errorDisplayText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        return message + ".";
    return message;
}

std::string format(const char* pattern, std::initializer_list<std::string> args, In in)
{
    return substitute(in == In::userLanguage ? tr(pattern) : pattern, args);
}

std::string fileChangedText(const std::string& fileName, bool withoutBackup)
{
    if (withoutBackup) {
        // TRANSLATORS: %1 is the file's name; no backup copy could be made of it.
        return format(N_("Файл %1 успешно изменен, без новой копии"), {fileName});
    }
    // TRANSLATORS: %1 is the file's name.
    return format(N_("Файл %1 успешно изменен"), {fileName});
}

std::string foundText(std::uint64_t files, std::uint64_t dirs, In in)
{
    // The report log's line is a fixed text that stored logs and scripts
    // read: one form for every count, never translated.
    if (in == In::sourceLanguage)
        return substitute("Найдено %1 файлов в %2 каталогах", {std::to_string(files), std::to_string(dirs)});
    // TRANSLATORS: the first half of "Found 3 files in 2 directories".
    return formatPlural(NP_("Найден %1 файл", "Найдено %1 файлов"), files, {std::to_string(files)}) + " " +
           // TRANSLATORS: the second half of "Found 3 files in 2 directories".
           formatPlural(NP_("в %1 каталоге", "в %1 каталогах"), dirs, {std::to_string(dirs)});
}

// The final texts have one Russian form for every count, the report log's
// line: the window's status, the command line's last line and the log's last
// line read the same. Other languages give the count its form.
std::string finalText(std::uint32_t changed, In in)
{
    constexpr char kText[] = "Поиск завершен. Найдено и поправленно %1 файлов";
    if (in == In::sourceLanguage)
        return substitute(kText, {std::to_string(changed)});
    // TRANSLATORS: %1 is the number of files changed. The Russian text keeps
    // one form for every count.
    return formatPlural(NP_("Поиск завершен. Найдено и поправленно %1 файлов",
                            "Поиск завершен. Найдено и поправленно %1 файлов"),
                        changed, {std::to_string(changed)});
}

std::string finalText(std::uint32_t changed, std::uint32_t withoutBackup, std::uint32_t unreadable, In in)
{
    if (withoutBackup == 0)
        return finalText(changed, in) + unreadableSuffix(unreadable, in);
    constexpr char kText[] = "Поиск завершен. Найдено и поправленно %1 файлов, из них без новой копии: %2";
    const std::initializer_list<std::string> args = {std::to_string(changed), std::to_string(withoutBackup)};
    if (in == In::sourceLanguage)
        return substitute(kText, args) + unreadableSuffix(unreadable, in);
    return formatPlural(
               // TRANSLATORS: %1 files changed, %2 of them without a new backup copy;
               // the form follows %1. The Russian text keeps one form for every count.
               NP_("Поиск завершен. Найдено и поправленно %1 файлов, из них без новой копии: %2",
                   "Поиск завершен. Найдено и поправленно %1 файлов, из них без новой копии: %2"),
               changed, args) +
           unreadableSuffix(unreadable, in);
}

std::string unreadableSuffix(std::uint64_t unreadable, In in)
{
    if (unreadable == 0)
        return std::string();
    // TRANSLATORS: follows the final text or the check's summary: %1 files
    // could not be read, so nobody knows whether they begin with the mark.
    return format(N_(", не прочитано файлов: %1"), {std::to_string(unreadable)}, in);
}

std::string unreadableText(const std::string& path, const std::string& reason, In in)
{
    // TRANSLATORS: %1 is a file's name, %2 the system's reason why it could
    // not be read; the file was passed over.
    return format(N_("Файл не прочитан: %1: %2"), {path, reason}, in);
}

std::string tooLargeText(const std::string& path, In in)
{
    // TRANSLATORS: %1 is a file's name; the file begins with the BOM, but
    // files of 2^31 - 1 bytes or more are never changed.
    return format(N_("Файл начинается с BOM, но слишком велик для изменения (2 ГиБ и больше): %1"), {path},
                  in);
}

std::string tooLargeSuffix(std::uint64_t count, In in)
{
    if (count == 0)
        return std::string();
    // TRANSLATORS: follows the final text or the check's summary: %1 files
    // begin with the BOM but are too large to change.
    return format(N_(", слишком больших для изменения: %1"), {std::to_string(count)}, in);
}

std::string madeUtf8Text(const std::string& path, const std::string& markName, In in)
{
    // TRANSLATORS: --to-utf8: %1 is the mark's name ("UTF-16 LE", ...), %2 a
    // file's name; the file was rewritten as UTF-8 without a mark.
    return format(N_("Перекодируем из %1 в UTF-8 файл: %2"), {markName, path}, in);
}

std::string notTextText(const std::string& path, const std::string& markName, std::uint64_t offset, In in)
{
    // TRANSLATORS: --to-utf8: %1 is a file's name, %2 the name of the mark it
    // begins with ("UTF-16 LE", ...), %3 the offset (from 0, the mark
    // counted) of the first byte that is not text in that form; the file is
    // left as it is.
    return format(N_("Файл не перекодирован: %1: байты с %3 не являются текстом %2; файл оставлен без "
                     "изменений"),
                  {path, markName, std::to_string(offset)}, in);
}

std::string notTextSuffix(std::uint64_t count, In in)
{
    if (count == 0)
        return std::string();
    // TRANSLATORS: follows the final text: %1 files begin with a UTF-16 or
    // UTF-32 mark but hold bytes that are not text in that form.
    return format(N_(", не перекодировано (неверные байты): %1"), {std::to_string(count)}, in);
}

std::string readOnlyReason(In in)
{
    // TRANSLATORS: why a marked file was not changed: its permission bits
    // lack the owner's write bit (chmod u+w allows the change).
    return format(N_("файл только для чтения: у владельца нет права записи, поможет chmod u+w"), {}, in);
}

std::string unreadableFoldersSuffix(std::uint64_t unreadable, In in)
{
    if (unreadable == 0)
        return std::string();
    // TRANSLATORS: follows the final text or the check's summary: %1
    // directories could not be opened or read, so what lies below them was
    // not looked at.
    return format(N_(", не прочитано каталогов: %1"), {std::to_string(unreadable)}, in);
}

std::string unreadableFolderText(const std::string& path, const std::string& reason, In in)
{
    // TRANSLATORS: %1 is a directory's name, %2 the system's reason why it
    // could not be opened or read; nothing below it was looked at.
    return format(N_("Каталог не прочитан: %1: %2"), {path, reason}, in);
}

std::string otherNamesText(const std::string& path, std::uint64_t otherNames, In in)
{
    // TRANSLATORS: %1 is a changed file's name, %2 how many other names
    // (hard links) it had. The changed name now has a new file of its own.
    return format(N_("У файла %1 есть другие имена (жестких ссылок: %2): у этого имени теперь свой файл, "
                     "другие сохранили прежнее содержимое"),
                  {path, std::to_string(otherNames)}, in);
}

std::string backupDirProblem(base::BackupDirRefusal problem, const std::string& where,
                             const std::string& owner, const std::string& mode)
{
    switch (problem) {
    case base::BackupDirRefusal::dirOwner:
        // TRANSLATORS: %1 is the backup folder, %2 its owner (a user name).
        return format(N_("%1: владелец %2, а копии кладутся только в каталог того, кто запустил программу"),
                      {where, owner});
    case base::BackupDirRefusal::dirWritable:
        // TRANSLATORS: %1 is the backup folder, %2 its permission bits (0775).
        return format(N_("%1: в него могут писать группа или другие (права %2)"), {where, mode});
    case base::BackupDirRefusal::wayOwner:
        // TRANSLATORS: %1 is a folder on the way to the backup folder, %2 its owner.
        return format(
            N_("%1 на пути к каталогу копий: владелец %2, а не root и не тот, кто запустил программу"),
            {where, owner});
    case base::BackupDirRefusal::wayWritable:
        // TRANSLATORS: %1 is a folder on the way to the backup folder, %2 its
        // permission bits: others may write it and it is not sticky.
        return format(
            N_("%1 на пути к каталогу копий: в него могут писать другие (права %2, без sticky-бита)"),
            {where, mode});
    case base::BackupDirRefusal::sharedEntry:
        // TRANSLATORS: %1 is a folder or link in a folder others may write
        // (as /tmp), %2 its owner.
        return format(
            N_("%1 лежит в общем каталоге, и его владелец %2, а не root и не тот, кто запустил программу"),
            {where, owner});
    case base::BackupDirRefusal::linkOwner:
        // TRANSLATORS: %1 is a link on the way to the backup folder, %2 its owner.
        return format(N_("%1: ссылку сделал %2, а не root и не тот, кто запустил программу"), {where, owner});
    case base::BackupDirRefusal::none:
        break;
    }
    return where;
}

std::string backupSkippedText(const std::string& backupName, const std::string& reason, In in)
{
    // TRANSLATORS: %1 is the backup copy's name, %2 the system's reason why it
    // could not be made; the file was changed all the same.
    return format(N_("Новая копия не создана: %1: %2"), {backupName, reason}, in);
}

std::string backupMadeText(const std::string& backupName, In in)
{
    // TRANSLATORS: %1 is where a changed file's backup copy went (a folder
    // for backups apart from the processed tree).
    return format(N_("Копия: %1"), {backupName}, in);
}

} // namespace sorvane::text

namespace sorvane::text::window {

const char kHeaderDescription[] = N_("Утилита для рекруссивного удаления UTF8 BOM из файлов.");
// TRANSLATORS: the "&" marks the letter that Alt takes to the control (the
// box below a label). Each of these six captions needs a letter of its own.
const char kFileLabel[] = N_("&Файл:");
const char kDirLabel[] = N_("&Директория:");
const char kTypesLabel[] = N_("&Типы файлов:");
const char kMakeBackup[] = N_("Делать &копии файлов");
const char kMakeReport[] = N_("От&чет");
const char kSearchButton[] = N_("&Обработать");
const char kFolderPrompt[] = N_("Выберите каталог:");
const char kAboutTitle[] = N_("Пользуясь случаем..");
const char kPickerHint[] = N_("Выбрать (F4)");
const char kAboutGreeting[] = N_("Спасибо проектам с открытым кодом:");
const char kAboutAuthorHeading[] = N_("Автор:");
const char kAboutAuthorName[] = N_("Участники проекта Sorvane");
const char kAboutDate[] = N_("Декабрь 2026");

} // namespace sorvane::text::window

namespace sorvane::text::cli {

std::string readOnlySuffix(std::uint64_t readOnly)
{
    if (readOnly == 0)
        return std::string();
    // TRANSLATORS: follows the check's summary: %1 of the marked files are
    // read-only, and a run would stop at the first of them.
    return format(N_(", из них только для чтения: %1"), {std::to_string(readOnly)});
}

std::string readOnlyMarked(const std::string& path)
{
    // TRANSLATORS: --check: %1 begins with the BOM and its owner may not
    // write it: a run stops at it until chmod u+w is given.
    return format(N_("Файл только для чтения, запуск на нем остановится: %1"), {path});
}

std::string otherMarksSuffix(std::uint64_t otherMarks)
{
    if (otherMarks == 0)
        return "";
    // TRANSLATORS: --check --to-utf8: the end of the check's summary, %1
    // files listed that begin with the mark of UTF-16 or UTF-32.
    return format(N_(", с меткой UTF-16 или UTF-32: %1"), {std::to_string(otherMarks)});
}

std::string checkSummary(std::uint64_t looked, std::uint64_t marked, std::uint64_t unreadable,
                         std::uint64_t unreadableFolders, std::uint64_t tooLarge, std::uint64_t readOnly,
                         std::uint64_t otherMarks)
{
    const std::string summary = formatPlural(
        // TRANSLATORS: %1 files looked at, %2 of them begin with the mark.
        NP_("Проверен %1 файл, начинаются с BOM: %2", "Проверено %1 файлов, начинаются с BOM: %2"), looked,
        {std::to_string(looked), std::to_string(marked)});
    return summary + readOnlySuffix(readOnly) + otherMarksSuffix(otherMarks) + unreadableSuffix(unreadable) +
           unreadableFoldersSuffix(unreadableFolders) + tooLargeSuffix(tooLarge);
}

std::string progress(std::size_t done, std::size_t total)
{
    // TRANSLATORS: %1 files of %2 done so far; the form follows %2.
    return formatPlural(NP_("Обработано %1 из %2 файла", "Обработано %1 из %2 файлов"), total,
                        {std::to_string(done), std::to_string(total)});
}

std::string foundFile(const std::string& path)
{
    // TRANSLATORS: -v: %1 is a file the run found (marked or not); the marked
    // ones follow as bare paths.
    return format(N_("Найден: %1"), {path});
}

std::string linkPassedOver(const std::string& path)
{
    // TRANSLATORS: %1 is a link the walk did not follow.
    return format(N_("Ссылка пропущена: %1"), {path});
}

std::string notLinkOwners(const std::string& path)
{
    // TRANSLATORS: -v: %1 was reached through another user's link and is not
    // that user's own: the run passes it over.
    return format(N_("Не принадлежит владельцу ссылки, пропущен: %1"), {path});
}

std::string markKept(const std::string& path)
{
    // TRANSLATORS: -v with --editorconfig: %1 begins with the mark and keeps
    // it, because its .editorconfig says "charset = utf-8-bom".
    return format(N_("BOM оставлен (его требует .editorconfig): %1"), {path});
}

std::string usageHead(const std::string& program)
{
    return format(
        // TRANSLATORS: the beginning of the --help text, before the options'
        // lines; %1 is the program's name. Keep the columns of PATH's line:
        // its text begins in the 28th, as the options' texts do.
        N_("Использование: %1 [ПАРАМЕТРЫ] [--] ПУТЬ...\n"
           "          или: %1 --filter [--path ФАЙЛ] [ПАРАМЕТРЫ] < ВВОД > ВЫВОД\n"
           "Удаляет UTF-8 BOM (EF BB BF) из начала файлов и из подходящих файлов каталогов.\n"
           "\n"
           "  ПУТЬ                     файл или каталог со всеми подкаталогами; можно\n"
           "                           несколько: по порядку, повторы - один раз\n"),
        {program});
}

std::string usageTail()
{
    // TRANSLATORS: the end of the --help text, after the options' lines.
    return tr(N_("\n"
                 "Копия файла: имя файла + \".backup.\" + расширение; существующая копия\n"
                 "не перезаписывается.\n"
                 "\n"
                 "Код возврата: 0 - готово (с --check: файлов с BOM нет); 1 - --check нашел\n"
                 "файлы с BOM (с --to-utf8: или с меткой UTF-16 или UTF-32) или, с\n"
                 "--exit-changed, изменен хотя бы один файл; 2 - ошибка в параметрах,\n"
                 "ничего не указано или указанный файл или каталог не найден; 3 - ошибка\n"
                 "при обработке (с --keep-going: хотя бы в одном файле), файл или каталог\n"
                 "не удалось прочитать, файл с BOM слишком велик для изменения (с --check:\n"
                 "1) или, с --to-utf8, файл не перекодирован.\n"));
}

namespace {

// Each option's line of --help, by its key.
struct OptionHelpEntry {
    OptionHelp option;
    const char* value;
    const char* what;
};
constexpr OptionHelpEntry kOptionHelp[] = {
    // TRANSLATORS: an option's line of --help: the name of the value it takes
    // (in capitals, as the other lines name it), and what it does. Each line of
    // what it does holds at most 52 columns: --help shows it from the 28th
    // column on, the option and its value before it. %2 is the default
    // extension of backups, %3 the default types.
    {OptionHelp::file, N_("ФАЙЛ"), N_("обработать этот файл")},
    {OptionHelp::dir, N_("КАТАЛОГ"), N_("все подходящие файлы каталога и подкаталогов")},
    {OptionHelp::noBackup, "", N_("не делать копии файлов (по умолчанию делаются)")},
    {OptionHelp::backupExt, N_("ТЕКСТ"),
     N_("расширение копий (по умолчанию \"%2\"; \"\" -\n"
        "расширение самого файла)")},
    {OptionHelp::backupDir, N_("ПАПКА"),
     N_("копии - в ПАПКУ, по полному пути файла; ПАПКА\n"
        "должна быть вашей, и писать в нее можете только вы")},
    {OptionHelp::removeBackups, "",
     N_("удалить копии, сделанные Sorvane, у файлов ПУТЕЙ\n"
        "(с --check: только вывести); прочее не трогается")},
    {OptionHelp::restore, "",
     N_("вернуть файлам ПУТЕЙ байты их копий и удалить копии\n"
        "(с --check: только вывести файлы); файл,\n"
        "измененный после копии, не трогается")},
    {OptionHelp::types, N_("ШАБЛОНЫ"), N_("типы файлов через \";\" (по умолчанию \"%3\")")},
    {OptionHelp::exclude, N_("ШАБЛОН"),
     N_("пропустить каталог или файл с подходящим именем;\n"
        "шаблон с \"/\" - путь внутри КАТАЛОГА, \"**\" -\n"
        "любые каталоги (можно повторять)")},
    {OptionHelp::excludeFrom, N_("ФАЙЛ"), N_("шаблоны для --exclude из файла, по одному в строке")},
    {OptionHelp::hidden, "", N_("обходить и скрытые каталоги")},
    {OptionHelp::keepMtime, "", N_("сохранить время изменения файла и его копии")},
    {OptionHelp::report, "", N_("записать отчет report-sorvane.log в каждый КАТАЛОГ")},
    {OptionHelp::editorConfig, "",
     N_("оставить BOM файлам, для которых .editorconfig\n"
        "задает charset = utf-8-bom")},
    {OptionHelp::toUtf8, "",
     N_("перекодировать в UTF-8 без BOM файлы, которые\n"
        "начинаются с BOM UTF-16 или UTF-32")},
    {OptionHelp::check, "", N_("ничего не менять: вывести файлы с BOM")},
    {OptionHelp::exitChanged, "", N_("код возврата 1, если изменен хотя бы один файл")},
    {OptionHelp::keepGoing, "", N_("при ошибке в файле сообщить о ней и продолжить")},
    {OptionHelp::null, "", N_("выводить только пути, каждый с байтом NUL в конце")},
    {OptionHelp::json, "", N_("выводить по одному объекту JSON в строке")},
    {OptionHelp::noFollow, "", N_("не переходить по символическим ссылкам в КАТАЛОГЕ")},
    {OptionHelp::filter, "", N_("копировать стандартный ввод в вывод без BOM")},
    {OptionHelp::path, N_("ФАЙЛ"),
     N_("с --filter: BOM убирается, только если ФАЙЛ\n"
        "подходит под --types, --exclude и --hidden; сам\n"
        "ФАЙЛ не открывается")},
    {OptionHelp::jobs, N_("N"), N_("читать в N потоков (по умолчанию выбирает программа)")},
    {OptionHelp::quiet, "", N_("выводить только ошибки")},
    {OptionHelp::verbose, "", N_("выводить также найденные файлы и пропущенные ссылки")},
    {OptionHelp::help, "", N_("эта справка")},
    {OptionHelp::version, "", N_("версия программы")},
};

} // namespace

OptionHelpText optionHelp(OptionHelp option, const std::string& defaultBackupExt,
                          const std::string& defaultTypes)
{
    for (const OptionHelpEntry& entry : kOptionHelp) {
        if (entry.option == option)
            return OptionHelpText{*entry.value ? tr(entry.value) : std::string(),
                                  format(entry.what, {std::string(), defaultBackupExt, defaultTypes})};
    }
    return OptionHelpText();
}

std::string extraArgument(const std::string& argument)
{
    return format(N_("лишний аргумент: %1"), {argument});
}

std::string badJobs(const std::string& value, unsigned mostJobs)
{
    // TRANSLATORS: %2 is the most threads -j takes, %1 the number given.
    return format(N_("число потоков должно быть от 1 до %2: %1"), {value, std::to_string(mostJobs)});
}

std::string unknownOption(const std::string& option)
{
    return format(N_("неизвестный параметр: %1"), {option});
}

std::string unknownOptionMeant(const std::string& option, const std::string& meant)
{
    // TRANSLATORS: %1 is an option the program does not know, %2 the
    // option of the program whose name is nearest to it.
    return format(N_("неизвестный параметр: %1 (может быть, %2?)"), {option, meant});
}

std::string ambiguousOption(const std::string& option, const std::string& candidates)
{
    // TRANSLATORS: %1 is the beginning of a long option typed, %2 the
    // options it could be the beginning of ("--report, --restore").
    return format(N_("параметр %1 неоднозначен: %2"), {option, candidates});
}

std::string missingValue(const std::string& option)
{
    return format(N_("параметру %1 нужно значение"), {option});
}

std::string emptyValue(const std::string& option)
{
    return format(N_("параметру %1 нужно непустое значение"), {option});
}

std::string badBackupExt(const std::string& value)
{
    // TRANSLATORS: %1 is the backup extension given; a backup's name is the
    // file's name, ".backup." and the extension, in the file's own folder.
    return format(N_("расширение копии не может содержать \"/\": %1"), {value});
}

std::string conflictingOptions(const std::string& first, const std::string& second)
{
    // TRANSLATORS: %1 and %2 are two options that cannot be given together.
    return format(N_("параметры %1 и %2 несовместимы"), {first, second});
}

std::string notBuilt(const std::string& option)
{
    // TRANSLATORS: %1 is an option that this build of the program leaves out.
    return format(N_("параметр %1 недоступен в этой сборке программы"), {option});
}

std::string needsOption(const std::string& option, const std::string& needed)
{
    // TRANSLATORS: %1 is an option given without the option %2 it belongs to.
    return format(N_("параметр %1 действует только вместе с %2"), {option, needed});
}

std::string inputUnreadable(const std::string& reason)
{
    // TRANSLATORS: --filter; %1 is the system's reason.
    return format(N_("Не удалось прочитать стандартный ввод: %1"), {reason});
}

std::string outputUnwritable(const std::string& reason)
{
    // TRANSLATORS: --filter; %1 is the system's reason.
    return format(N_("Не удалось записать в стандартный вывод: %1"), {reason});
}

std::string restored(const std::string& file)
{
    // TRANSLATORS: --restore: %1 got the bytes of its backup copy back.
    return format(N_("Восстановлен из копии: %1"), {file});
}

std::string notRestored(const std::string& file, const std::string& backup)
{
    // TRANSLATORS: --restore: %1 is a file, %2 what stands under the name of
    // its backup copy; neither was changed.
    return format(N_("%1 не восстановлен из %2: файл изменен после копии или это ссылка, либо %2 - не "
                     "копия, сделанная Sorvane"),
                  {file, backup});
}

std::string notSupported(const std::string& option)
{
    // TRANSLATORS: %1 is an option that this operating system cannot carry out.
    return format(N_("параметр %1 в этой системе не поддерживается"), {option});
}

std::string outdatedBackup(const std::string& backup, const std::string& file)
{
    // TRANSLATORS: --remove-backups: %1 is a file named as the backup copy of
    // the file %2; it begins with the mark, but %2 was changed after the copy
    // was made, so the copy is kept.
    return format(
        N_("%1 - копия более старой версии файла %2, он изменен после копии: копия оставлена как есть"),
        {backup, file});
}

std::string notRestoredChangedSince(const std::string& file, const std::string& backup)
{
    // TRANSLATORS: --restore: %1 is a file, %2 its backup copy; %1 was changed
    // after the copy was made, so neither was touched.
    return format(N_("%1 не восстановлен из %2: файл изменен после копии"), {file, backup});
}

std::string backupsSummary(bool restore, bool listing, std::uint64_t taken, std::uint64_t left,
                           const std::string& backupDir)
{
    if (taken == 0 && left == 0) {
        if (!backupDir.empty()) {
            // TRANSLATORS: --remove-backups, --restore: %1 is the backup folder
            // (--backup-dir); no file of the PATHs has a backup copy there.
            return format(N_("Ни у одного файла нет копии в %1"), {backupDir});
        }
        // TRANSLATORS: --remove-backups, --restore without --backup-dir.
        return tr(N_("Ни у одного файла нет копии рядом с ним; копии, сделанные с --backup-dir, ищутся "
                     "только с тем же --backup-dir"));
    }
    const std::initializer_list<std::string> args = {std::to_string(taken), std::to_string(left)};
    if (restore) {
        if (listing) {
            // TRANSLATORS: --restore --check: %1 files would get their backup
            // copy's bytes back, %2 would be left (see the lines above).
            return format(N_("Можно восстановить файлов: %1, будет оставлено: %2"), args);
        }
        // TRANSLATORS: --restore: %1 files got their backup copy's bytes back,
        // %2 were left (see the lines above).
        return format(N_("Восстановлено файлов: %1, оставлено: %2"), args);
    }
    if (listing) {
        // TRANSLATORS: --remove-backups --check: %1 backup copies would be
        // removed, %2 files under a backup copy's name would be left.
        return format(N_("Можно удалить копий: %1, будет оставлено: %2"), args);
    }
    // TRANSLATORS: --remove-backups: %1 backup copies removed, %2 files under
    // a backup copy's name left (see the lines above).
    return format(N_("Удалено копий: %1, оставлено: %2"), args);
}

std::string backupRemoved(const std::string& backup)
{
    // TRANSLATORS: %1 is a backup copy that Sorvane made and now removed.
    return format(N_("Удалена копия: %1"), {backup});
}

std::string notABackup(const std::string& backup, const std::string& file)
{
    // TRANSLATORS: %1 is a file named as the backup copy of the file %2 whose
    // bytes are not what Sorvane would have copied (the mark, then %2's bytes).
    return format(N_("%1 - не копия файла %2, сделанная Sorvane: оставлен как есть"), {backup, file});
}

std::string unreadableExcludeFile(const std::string& fileName)
{
    // TRANSLATORS: %1 is the file named by --exclude-from.
    return format(N_("не удается прочитать файл шаблонов: %1"), {fileName});
}

std::string typesSeparatedWrongly(const std::string& pattern, const std::string& suggestion)
{
    // TRANSLATORS: %1 is a pattern of --types such as "*.php,*.phtml"; %2 the
    // --types text it most likely meant ("*.php;*.phtml").
    return format(N_("шаблон типов \"%1\": запятая и пробел не разделяют шаблоны, их разделяет \";\": "
                     "--types '%2'"),
                  {pattern, suggestion});
}

std::string typesInBraces(const std::string& pattern, const std::string& suggestion)
{
    // TRANSLATORS: %1 is a pattern of --types such as "{*.php,*.phtml}"; %2
    // the --types text it most likely meant ("*.php;*.phtml").
    return format(N_("шаблон типов \"%1\": фигурные скобки не раскрываются, шаблоны перечисляются через "
                     "\";\": --types '%2'"),
                  {pattern, suggestion});
}

std::string typesWithoutWildcard(const std::string& pattern, const std::string& suggestion)
{
    // TRANSLATORS: %1 is a pattern of --types without "*", "?" or a dot, such
    // as "php"; %2 the --types text it most likely meant ("*.php").
    return format(N_("шаблон типов \"%1\" без \"*\", \"?\" и точки выбрал бы только файлы с именем "
                     "ровно %1; расширение пишется так: --types '%2' (несколько шаблонов - через \";\")"),
                  {pattern, suggestion});
}

std::string typeUnmatched(const std::string& pattern, const std::string& suggestion)
{
    if (!suggestion.empty()) {
        // TRANSLATORS: a warning; %1 is a pattern of --types such as ".php"
        // that took no file, %2 what it may have meant ("*.php").
        return format(N_("шаблон типов \"%1\" не выбрал ни одного файла; может быть, имелся в виду \"%2\""),
                      {pattern, suggestion});
    }
    // TRANSLATORS: a warning; %1 is a pattern of --types that took no file
    // in any of the directories named.
    return format(N_("шаблон типов \"%1\" не выбрал ни одного файла"), {pattern});
}

std::string negatedExclude(const std::string& where, const std::string& pattern)
{
    // TRANSLATORS: %1 is "--exclude" or a file of patterns and its line
    // ("ignore.txt:3"), %2 the pattern. A .gitignore line "!name" takes an
    // exclusion back; Sorvane's excludes only leave files out.
    return format(N_("%1: шаблон %2 начинается с \"!\": отмену исключения, как в .gitignore, Sorvane не "
                     "поддерживает; уберите эту строку или сузьте другие шаблоны"),
                  {where, pattern});
}

std::string otherMarkNote(const std::string& path, const std::string& markName)
{
    // TRANSLATORS: %1 is the file's path, %2 the mark's name ("UTF-16 LE", ...).
    return format(
        N_("%1: начинается с метки порядка байтов %2, это не UTF-8; Sorvane оставляет такой файл без "
           "изменений"),
        {path, markName});
}

std::string toUtf8Listed(const std::string& path, const std::string& markName)
{
    // TRANSLATORS: --check --to-utf8 -v: %1 is a file's path, %2 the name of
    // the mark it begins with ("UTF-16 LE", ...); a run would make it UTF-8.
    return format(N_("%1 (%2)"), {path, markName});
}

std::string inputNotText(const std::string& markName, std::uint64_t offset)
{
    // TRANSLATORS: --filter --to-utf8: %1 is the name of the mark standard
    // input began with ("UTF-16 LE", ...), %2 the offset (from 0, the mark
    // counted) of the first byte that is not text in that form; the output
    // stops there.
    return format(N_("стандартный ввод: байты с %2 не являются текстом %1; вывод оборван на них"),
                  {markName, std::to_string(offset)});
}

std::string seeHelp(const std::string& program)
{
    return format(N_("Подробнее: %1 --help"), {program});
}

std::string failedCount(std::uint64_t failed)
{
    // TRANSLATORS: after a run with --keep-going; %1 files failed.
    return format(N_("Не удалось обработать файлов: %1"), {std::to_string(failed)});
}

} // namespace sorvane::text::cli

namespace sorvane::text::window_args {

std::string usage(const std::string& program, bool toolkitOptions)
{
    std::string text = format(
        // TRANSLATORS: `sorvane --help`. %1 is the program's name; "Файл" and
        // "Директория" are the window's box labels.
        N_("Использование: %1 [ПАРАМЕТРЫ] [ФАЙЛ] [КАТАЛОГ]\n"
           "Открывает окно для удаления UTF-8 BOM (EF BB BF) из начала файлов.\n"
           "ФАЙЛ попадает в поле \"Файл\", КАТАЛОГ - в поле \"Директория\", в любом порядке.\n"
           "\n"
           "  -h, --help     эта справка\n"
           "      --version  версия программы\n"
           "\n"),
        {program});
    if (toolkitOptions) {
        // TRANSLATORS: `sorvane --help` of the Qt window, after the options.
        text += tr(N_("Принимаются и параметры Qt (например, -platform, -style).\n"));
    }
    // TRANSLATORS: the last line of `sorvane --help`.
    return text + tr(N_("Без окна, из сценариев: sorvane-cli --help.\n"));
}

std::string noDisplay(const std::string& program)
{
    return format(
        // TRANSLATORS: `sorvane` started where no desktop can show a window.
        N_("%1: нет дисплея для окна (не заданы DISPLAY и WAYLAND_DISPLAY).\n"
           "Без окна, в терминале и из сценариев: sorvane-cli --help.\n"),
        {program});
}

} // namespace sorvane::text::window_args
