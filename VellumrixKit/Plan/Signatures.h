#pragma once
// Byte signatures that recognition and the detail readers share.

#include <string_view>

namespace vx::signatures {

using namespace std::string_view_literals;

// An OLE compound file: Office 97–2003 documents and Project .mpp plans.
inline constexpr std::string_view compoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv;
// The ASF header object: Windows Media files and .dvr-ms recordings.
inline constexpr std::string_view asfHeader = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;

}  // namespace vx::signatures
