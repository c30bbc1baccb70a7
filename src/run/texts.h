#pragma once

// Every text that Sorvane shows or writes, in UTF-8. The report log gets the
// fixed texts in Windows-1251 (see cp1251.h).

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
inline constexpr char kDefaultTypes[] = "*.php";
inline constexpr char kDefaultBackupExtension[] = "bak";

// "Файл " + name + " успешно изменен"
std::string fileChangedText(const std::string& fileName);
// "Найдено " + files + " файлов в " + dirs + " каталогах"
std::string foundText(std::uint64_t files, std::uint64_t dirs);
// "Поиск завершен. Найдено и поправленно " + changed + " файлов"
std::string finalText(std::uint32_t changed);

} // namespace sorvane::text

// Texts of the command-line tool.
namespace sorvane::text::cli {

inline constexpr char kVersion[] = "0.1.0";
// "Проверено N файлов, начинаются с BOM: M"
std::string checkSummary(std::uint64_t looked, std::uint64_t marked);
// "Обработано N из M файлов"
std::string progress(std::size_t done, std::size_t total);
std::string usage(const std::string& program);
// "неизвестный параметр: X" and friends, prefixed by the program name.
std::string unknownOption(const std::string& option);
std::string missingValue(const std::string& option);
std::string extraArgument(const std::string& argument);
std::string seeHelp(const std::string& program);

} // namespace sorvane::text::cli

// Texts of the window's own command line.
namespace sorvane::text::window_args {

// `sorvane --help`: the paths it takes, and where the command-line tool is.
std::string usage(const std::string& program);

} // namespace sorvane::text::window_args
