/*
 * Gives each export format its raw text, menu title and save panel type, and finds a format again
 * by comparing against those same raw texts, so the two directions cannot disagree. Titles and
 * descriptions go through localized; raw texts and extensions stay fixed.
 */
#include "Vellumrix/Model/ExportFormat.h"

#include "Vellumrix/Model/Localization.h"

namespace vx {

std::string_view rawValue(ExportFormat format) {
  switch (format) {
    case ExportFormat::xlsx: return "xlsx";
    case ExportFormat::csv: return "csv";
    // Leaves the switch for the return below it, so the function ends in a return on every path.
    case ExportFormat::sqlite: break;
  }
  return "sqlite";
}

std::optional<ExportFormat> exportFormatFromRawValue(std::string_view raw) {
  // The match is exact: "csv" finds a format, "CSV" or ".csv" gives none.
  for (ExportFormat format : allExportFormats) {
    if (rawValue(format) == raw) return format;
  }
  return std::nullopt;
}

std::string menuTitle(ExportFormat format) {
  switch (format) {
    case ExportFormat::xlsx: return localized("Excel Workbook (.xlsx)…");
    case ExportFormat::csv: return localized("CSV Text (.csv)…");
    case ExportFormat::sqlite: break;
  }
  return localized("SQLite Database (.sqlite)…");
}

SaveType contentType(ExportFormat format) {
  switch (format) {
    case ExportFormat::xlsx: return {localized("Excel Workbook"), "xlsx"};
    case ExportFormat::csv: return {localized("CSV Text"), "csv"};
    case ExportFormat::sqlite: break;
  }
  return {localized("SQLite Database"), "sqlite"};
}

SaveType pdfContentType() { return {localized("PDF Document"), "pdf"}; }

}  // namespace vx
