#pragma once
// The formats an export writes; each raw value is also the extension of the file written.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Vellumrix/Model/FilePanels.h"

namespace vx {

enum class ExportFormat { xlsx, csv, sqlite };

inline constexpr std::array<ExportFormat, 3> allExportFormats = {ExportFormat::xlsx, ExportFormat::csv,
                                                                 ExportFormat::sqlite};

// "xlsx", "csv", "sqlite".
std::string_view rawValue(ExportFormat format);
// Exactly those three texts.
std::optional<ExportFormat> exportFormatFromRawValue(std::string_view raw);
// The Export menu's item: "Excel Workbook (.xlsx)…", "CSV Text (.csv)…", "SQLite Database (.sqlite)…".
std::string menuTitle(ExportFormat format);
// What the save panel allows for the format.
SaveType contentType(ExportFormat format);
// What the save panel allows for the Gantt chart.
SaveType pdfContentType();

}  // namespace vx
