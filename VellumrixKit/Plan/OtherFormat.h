#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vx {

// A recognised format that the application neither opens nor details.
enum class OtherFormat {
  excel97,
  word97,
  powerPoint97,
  visio,
  publisher,
  works,
  wordPerfect,
  lotus123,
  windowsWrite,
  outlookPST,
  windowsMedia,
  compoundFile,
};

inline constexpr std::array<OtherFormat, 12> allOtherFormats = {
    OtherFormat::excel97,      OtherFormat::word97,     OtherFormat::powerPoint97, OtherFormat::visio,
    OtherFormat::publisher,    OtherFormat::works,      OtherFormat::wordPerfect,  OtherFormat::lotus123,
    OtherFormat::windowsWrite, OtherFormat::outlookPST, OtherFormat::windowsMedia, OtherFormat::compoundFile};

// The case name as text ("excel97", …).
std::string_view rawValue(OtherFormat format);
std::optional<OtherFormat> otherFormatFromRawValue(std::string_view raw);
// English display title ("Excel 97–2003 workbook (.xls)").
std::string_view title(OtherFormat format);

}  // namespace vx
