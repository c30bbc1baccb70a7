#pragma once

// Every text that Sorvane shows or writes, in UTF-8: the run's, the windows'
// and the command line's. The report log gets the fixed texts in Windows-1251
// (toCp1251 in encoding.h).

#include <cstdint>
#include <string>

namespace sorvane::text {

inline constexpr char kAppTitle[] = "Sorvane";
inline constexpr char kValidationMessage[] = "Необходимо указать файл или директорию для обработки";
inline constexpr char kValidationCaption[] = "Ошибка открытия";
inline constexpr char kFileErrorPrefix[] = "Ошибка при обработке файла: ";
inline constexpr char kDirErrorPrefix[] = "Ошибка при обработке каталога: ";
inline constexpr char kReportSeparator[] = "-------------------";
inline constexpr char kChangedLinePrefix[] = "Удаляем BOM из файла: ";
inline constexpr char kReportFileName[] = "report-sorvane.log";

// "Файл " + name + " успешно изменен"
std::string fileChangedText(const std::string& fileName);
// "Найдено " + files + " файлов в " + dirs + " каталогах"
std::string foundText(std::uint64_t files, std::uint64_t dirs);
// "Поиск завершен. Найдено и поправленно " + changed + " файлов"
std::string finalText(std::uint32_t changed);

} // namespace sorvane::text

// Texts of the windows' controls and of the about panel.
namespace sorvane::text::window {

inline constexpr char kHeaderTitle[] = "Sorvane";
inline constexpr char kHeaderDescription[] = "Утилита для рекруссивного удаления UTF8 BOM из файлов.";
inline constexpr char kAboutLink[] = "?";
inline constexpr char kFileLabel[] = "Файл:";
inline constexpr char kDirLabel[] = "Директория:";
inline constexpr char kTypesLabel[] = "Типы файлов:";
inline constexpr char kMakeBackup[] = "Делать копии файлов";
inline constexpr char kMakeReport[] = "Отчет";
inline constexpr char kSearchButton[] = "Обработать";
inline constexpr char kFolderPrompt[] = "Выберите каталог:";
inline constexpr char kAboutTitle[] = "Пользуясь случаем..";
// Tool tip of the buttons at the right end of the file and directory boxes.
inline constexpr char kPickerHint[] = "Выбрать (F4)";
inline constexpr char kAboutGreeting[] = "Спасибо проектам с открытым кодом:";
inline constexpr char kAboutAuthorHeading[] = "Автор:";
inline constexpr char kAboutAuthorName[] = "Участники проекта Sorvane";
inline constexpr char kAboutDate[] = "Декабрь 2026";

} // namespace sorvane::text::window

// Texts of the command-line tool.
namespace sorvane::text::cli {

inline constexpr char kVersion[] = "0.1.0";
// "Проверено N файлов, начинаются с BOM: M"
std::string checkSummary(std::uint64_t looked, std::uint64_t marked);
// "Обработано N из M файлов"
std::string progress(std::size_t done, std::size_t total);
// The --help text; it quotes the defaults of run_settings.h.
std::string usage(const std::string& program);
// A link of the tree that the run does not follow (shown with --verbose).
std::string linkPassedOver(const std::string& path);
// "неизвестный параметр: X" and friends, prefixed by the program name.
std::string unknownOption(const std::string& option);
std::string missingValue(const std::string& option);
// "лишний аргумент: X": a path beyond the ones a program takes.
std::string extraArgument(const std::string& argument);
std::string conflictingOptions(const std::string& first, const std::string& second);
// "не удается прочитать файл шаблонов: X"
std::string unreadableExcludeFile(const std::string& fileName);
// The note on a file that begins with another byte order mark ("UTF-16 LE", ...).
std::string otherMarkNote(const std::string& path, const std::string& markName);
std::string seeHelp(const std::string& program);

} // namespace sorvane::text::cli

// Texts of the window's own command line.
namespace sorvane::text::window_args {

// `sorvane --help`: the paths it takes, and where the command-line tool is.
std::string usage(const std::string& program);

} // namespace sorvane::text::window_args
