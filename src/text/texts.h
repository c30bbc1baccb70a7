#pragma once

// Every text that Sorvane shows or writes, in UTF-8: the run's, the windows'
// and the command line's. The texts of texts.cpp are the source texts, in
// Russian: the constants below hold them, tr() (translation.h) gives them in
// the user's language, and po/ holds their translations. The report log gets
// the source texts always, in Windows-1251 (toCp1251 in encoding.h).

#include "base/backup_dir_refusal.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace sorvane::text {

// Which language a text is wanted in: the user's, or always the source
// language (for the report log, a stored file that other programs read).
enum class In { userLanguage, sourceLanguage };

inline constexpr char kAppTitle[] = "Sorvane";
inline constexpr char kReportSeparator[] = "-------------------";
inline constexpr char kReportFileName[] = "report-sorvane.log";

extern const char kValidationMessage[];
extern const char kValidationCaption[];
extern const char kFileErrorPrefix[];
extern const char kDirErrorPrefix[];
extern const char kChangedLinePrefix[];
// A named path that cannot be processed: nothing of that name, a dangling
// link, or a name of the other kind (a directory named as the file, a file
// named as the directory). Followed by the path.
extern const char kFileNotFound[];
extern const char kDirNotFound[];
extern const char kDirNamedAsFile[];
extern const char kFileNamedAsDir[];
// A name that is there but is neither a regular file nor a folder (a FIFO,
// a device): never opened.
extern const char kNotARegularFile[];
// The window's status line after an error has stopped a run.
extern const char kRunStopped[];
// The backup folder cannot be opened, or others may write it (followed by its
// path); it lies in a named tree, holds a named tree or file, or is one.
extern const char kBackupDirUnusable[];
extern const char kBackupDirOverlaps[];
// Why the backup folder cannot be used, where its rule refuses it: the
// folder, entry or link refused (`where`), its owner and permission bits
// (`mode`, as four octal digits).
std::string backupDirProblem(base::BackupDirRefusal problem, const std::string& where,
                             const std::string& owner, const std::string& mode);

// "Файл <name> успешно изменен"; with `withoutBackup` ", без новой копии" after it.
std::string fileChangedText(const std::string& fileName, bool withoutBackup = false);
// "Найдено <files> файлов в <dirs> каталогах": for the report log
// (In::sourceLanguage) this fixed text; for the user, each count in the form
// the user's language gives it ("Найден 1 файл в 1 каталоге").
std::string foundText(std::uint64_t files, std::uint64_t dirs, In in = In::userLanguage);
// "Поиск завершен. Найдено и поправленно <changed> файлов"; when some of them
// got no new backup copy, ", из них без новой копии: <withoutBackup>" after
// it; when some files could not be read, unreadableSuffix after that.
std::string finalText(std::uint32_t changed, In in = In::userLanguage);
std::string finalText(std::uint32_t changed, std::uint32_t withoutBackup, std::uint32_t unreadable,
                      In in = In::userLanguage);
// ", не прочитано файлов: <unreadable>"; empty for 0.
std::string unreadableSuffix(std::uint64_t unreadable, In in = In::userLanguage);
// "Файл не прочитан: <path>: <the system's reason>": a file passed over
// because it could not be read.
std::string unreadableText(const std::string& path, const std::string& reason, In in = In::userLanguage);
// "Файл начинается с BOM, но слишком велик для изменения (2 ГиБ и больше):
// <path>": a marked file of 2^31 - 1 bytes or more, left as it is.
std::string tooLargeText(const std::string& path, In in = In::userLanguage);
// ", слишком больших для изменения: <count>"; empty for 0. Follows the final
// text or the check's summary (after unreadableFoldersSuffix).
std::string tooLargeSuffix(std::uint64_t count, In in = In::userLanguage);
// A file that began with the mark of `markName` ("UTF-16 LE", ...) was
// rewritten as UTF-8 (--to-utf8): its line in the output and the report log.
std::string madeUtf8Text(const std::string& path, const std::string& markName, In in = In::userLanguage);
// Its bytes are not text in that form from the byte at `offset` on: left as it is.
std::string notTextText(const std::string& path, const std::string& markName, std::uint64_t offset,
                        In in = In::userLanguage);
// ", ...: N" after the final text for `count` such files; empty for none.
std::string notTextSuffix(std::uint64_t count, In in = In::userLanguage);
// The reason given for a file whose owner may not write it, which a run
// never changes: "файл только для чтения ...".
std::string readOnlyReason(In in = In::userLanguage);
// ", не прочитано каталогов: <unreadable>"; empty for 0. Follows the final
// text or the check's summary (after unreadableSuffix).
std::string unreadableFoldersSuffix(std::uint64_t unreadable, In in = In::userLanguage);
// "Каталог не прочитан: <path>: <the system's reason>": a folder of a tree
// that could not be opened or read, so nothing below it was looked at.
std::string unreadableFolderText(const std::string& path, const std::string& reason,
                                 In in = In::userLanguage);
// A changed file had other names (hard links): each name the run changes
// gets a new file of its own, and the others keep the old content.
std::string otherNamesText(const std::string& path, std::uint64_t otherNames, In in = In::userLanguage);
// "Новая копия не создана: <backup name>: <the system's reason>"
std::string backupSkippedText(const std::string& backupName, const std::string& reason,
                              In in = In::userLanguage);

// "Копия: <backup name>": where a changed file's backup went, when backups
// go to a backup folder.
std::string backupMadeText(const std::string& backupName, In in = In::userLanguage);

// `pattern` in the user's language (or the source text) with "%1", "%2", ...
// replaced by args[0], args[1], ... in one pass: a "%n" that an argument
// brings along stays as it is.
std::string format(const char* pattern, std::initializer_list<std::string> args, In in = In::userLanguage);

// The text under which an error that ends a handler is shown: the message
// with "." appended when it is not empty and its last byte is above "."
// (0x2E), so "...\site" gets one and "...file." or "... )" do not.
std::string errorDisplayText(const std::string& message);

} // namespace sorvane::text

// Texts of the windows' controls and of the about panel.
namespace sorvane::text::window {

inline constexpr char kHeaderTitle[] = "Sorvane";
inline constexpr char kAboutLink[] = "?";
extern const char kHeaderDescription[];
extern const char kFileLabel[];
extern const char kDirLabel[];
extern const char kTypesLabel[];
extern const char kMakeBackup[];
extern const char kMakeReport[];
extern const char kSearchButton[];
extern const char kFolderPrompt[];
extern const char kAboutTitle[];
// Tool tip of the buttons at the right end of the file and directory boxes.
extern const char kPickerHint[];
extern const char kAboutGreeting[];
extern const char kAboutAuthorHeading[];
extern const char kAboutAuthorName[];
extern const char kAboutDate[];

} // namespace sorvane::text::window

// Texts of the command-line tool, in the user's language.
namespace sorvane::text::cli {

// "Проверено N файлов, начинаются с BOM: M", then readOnlySuffix,
// otherMarksSuffix, unreadableSuffix, unreadableFoldersSuffix and
// tooLargeSuffix.
std::string checkSummary(std::uint64_t looked, std::uint64_t marked, std::uint64_t unreadable = 0,
                         std::uint64_t unreadableFolders = 0, std::uint64_t tooLarge = 0,
                         std::uint64_t readOnly = 0, std::uint64_t otherMarks = 0);
// ", с меткой UTF-16 или UTF-32: N": the files --check --to-utf8 listed for
// their other mark; empty for 0.
std::string otherMarksSuffix(std::uint64_t otherMarks);
// ", из них только для чтения: N": marked files a run would stop at; empty for 0.
std::string readOnlySuffix(std::uint64_t readOnly);
// A warning of --check: the marked file `path` is read-only, and a run
// would stop at it.
std::string readOnlyMarked(const std::string& path);
// "Обработано N из M файлов", the form following M
std::string progress(std::size_t done, std::size_t total);
// The options of sorvane-cli as --help tells them, a key each: the option
// table (cli/option_table.cpp) gives each option its key.
enum class OptionHelp {
    file,
    dir,
    noBackup,
    backupExt,
    backupDir,
    removeBackups,
    restore,
    types,
    exclude,
    excludeFrom,
    hidden,
    keepMtime,
    report,
    editorConfig,
    toUtf8,
    check,
    exitChanged,
    keepGoing,
    null,
    json,
    noFollow,
    filter,
    path,
    jobs,
    quiet,
    verbose,
    help,
    version,
};
// An option's part of --help, in the user's language: the name of the value
// it takes (empty for none), and what it does, its lines joined by "\n". It
// quotes the defaults it is given (those of run_settings.h).
struct OptionHelpText {
    std::string value;
    std::string what;
};
OptionHelpText optionHelp(OptionHelp option, const std::string& defaultBackupExt,
                          const std::string& defaultTypes);
// The --help text before the options' lines (%1 the program's name), and after them.
std::string usageHead(const std::string& program);
std::string usageTail();
// A file the run found (shown with --verbose), told apart from the bare
// paths of the files found marked.
std::string foundFile(const std::string& path);
// A link of the tree that the run does not follow (shown with --verbose).
std::string linkPassedOver(const std::string& path);
std::string notLinkOwners(const std::string& path);
// -v, --editorconfig: a file that keeps its mark, as its settings ask.
std::string markKept(const std::string& path);
// "неизвестный параметр: X" and friends, prefixed by the program name.
std::string badJobs(const std::string& value, unsigned mostJobs);
std::string unknownOption(const std::string& option);
// The same, with the option most likely meant.
std::string unknownOptionMeant(const std::string& option, const std::string& meant);
// A shortened long option that begins more than one; `candidates` lists them.
std::string ambiguousOption(const std::string& option, const std::string& candidates);
std::string missingValue(const std::string& option);
// "параметру X нужно непустое значение": an option whose empty value would
// quietly mean something else (--backup-dir '' the backups beside the files).
std::string emptyValue(const std::string& option);
// A backup extension that holds a "/": every backup would lie in a folder
// of its own, so no file would get one.
std::string badBackupExt(const std::string& value);
// "лишний аргумент: X": a path beyond the ones a program takes.
std::string extraArgument(const std::string& argument);
std::string conflictingOptions(const std::string& first, const std::string& second);
// An option this build has not (it lacks the library behind it).
std::string notBuilt(const std::string& option);
// "параметр X действует только вместе с Y"
std::string needsOption(const std::string& option, const std::string& needed);
// --filter could not read standard input or write standard output: the system's reason.
std::string inputUnreadable(const std::string& reason);
std::string outputUnwritable(const std::string& reason);
// "не удается прочитать файл шаблонов: X"
std::string unreadableExcludeFile(const std::string& fileName);
// A --types pattern that cannot mean what was typed, with the --types text
// that it most likely meant (`suggestion`): globs joined by a comma or a
// blank, globs in braces, a word without a wildcard or a dot.
std::string typesSeparatedWrongly(const std::string& pattern, const std::string& suggestion);
std::string typesInBraces(const std::string& pattern, const std::string& suggestion);
std::string typesWithoutWildcard(const std::string& pattern, const std::string& suggestion);
// A warning: the pattern took no file in any named tree; `suggestion`, when
// not empty, is what it may have meant ("*.php" for ".php").
std::string typeUnmatched(const std::string& pattern, const std::string& suggestion);
// An exclude pattern that begins with "!" (a .gitignore line that takes an
// exclusion back); `where` is "--exclude" or the pattern file and its line.
std::string negatedExclude(const std::string& where, const std::string& pattern);
// The note on a file that begins with another byte order mark ("UTF-16 LE", ...).
std::string otherMarkNote(const std::string& path, const std::string& markName);
// --check --to-utf8 -v: a file a run would make UTF-8, and the form it is in.
std::string toUtf8Listed(const std::string& path, const std::string& markName);
// --filter --to-utf8: standard input stopped being text in the form of its
// mark at `offset`; what was written before it is all there is.
std::string inputNotText(const std::string& markName, std::uint64_t offset);
std::string seeHelp(const std::string& program);
// --remove-backups: a backup removed; a file under a backup's name that is
// not the backup Sorvane made of its file, left alone.
std::string backupRemoved(const std::string& backup);
std::string notABackup(const std::string& backup, const std::string& file);
// --restore: a file given its backup's bytes back; a file and its backup
// left alone (the file changed since, is a link, or that is no backup).
std::string restored(const std::string& file);
std::string notRestored(const std::string& file, const std::string& backup);
// The backup modes: what stands under the backup's name begins with the
// mark, but the file changed since (it is no longer the backup's bytes
// without the mark); both are left alone.
std::string outdatedBackup(const std::string& backup, const std::string& file);
std::string notRestoredChangedSince(const std::string& file, const std::string& backup);
// The last line of --remove-backups and --restore (`listing`: with --check):
// how many backups were taken (removed, or files restored) and how many files
// under a backup's name were left. When neither happened, that no file has a
// backup: in `backupDir`, or beside it (empty `backupDir`), with a hint that
// backups made into a backup folder are found only with that folder named.
std::string backupsSummary(bool restore, bool listing, std::uint64_t taken, std::uint64_t left,
                           const std::string& backupDir);
// An option this system has no way to carry out.
std::string notSupported(const std::string& option);
// "Не удалось обработать файлов: N" (after a run with --keep-going)
std::string failedCount(std::uint64_t failed);

} // namespace sorvane::text::cli

// Texts of the window's own command line.
namespace sorvane::text::window_args {

// `sorvane --help`: the paths it takes, and where the command-line tool is;
// `toolkitOptions`: that the toolkit's own options are taken too (Qt's).
std::string usage(const std::string& program, bool toolkitOptions);
// Started where no desktop can show the window (over SSH, say).
std::string noDisplay(const std::string& program);

} // namespace sorvane::text::window_args
