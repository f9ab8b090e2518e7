/*
 * Gives each recognised format its stored name and display title from one table; the two forward
 * lookups index it by enum value, and the reverse lookup passes the same table to
 * caseWithRawValue.
 */
#include "VellumrixKit/Plan/OtherFormat.h"

#include "VellumrixKit/Plan/CaseNames.h"

namespace vx {
namespace {

// In case order.
constexpr std::array<CaseNames, 12> names = {{
    {"excel97", "Excel 97–2003 workbook (.xls)"},
    {"word97", "Word 97–2003 document (.doc)"},
    {"powerPoint97", "PowerPoint 97–2003 (.ppt)"},
    {"visio", "Visio drawing (.vsd)"},
    {"publisher", "Publisher document (.pub)"},
    {"works", "Microsoft Works file"},
    {"wordPerfect", "WordPerfect document"},
    {"lotus123", "Lotus 1-2-3 worksheet"},
    {"windowsWrite", "Windows Write document (.wri)"},
    {"outlookPST", "Outlook data file (.pst)"},
    {"windowsMedia", "Windows Media file (.wmv/.wma)"},
    {"compoundFile", "Microsoft Office compound file"},
}};

}  // namespace

// The enum value is the row number and is not range-checked, so a new case needs its row at the
// same position, or later formats take the wrong names.
std::string_view rawValue(OtherFormat format) { return names[static_cast<std::size_t>(format)].raw; }

std::optional<OtherFormat> otherFormatFromRawValue(std::string_view raw) {
  return caseWithRawValue<OtherFormat>(names, raw);
}

std::string_view title(OtherFormat format) { return names[static_cast<std::size_t>(format)].title; }

}  // namespace vx
