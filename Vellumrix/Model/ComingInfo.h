#pragma once
// The facts on the information card of a file the program recognises but does not open.

#include <chrono>
#include <cstdint>
#include <optional>

#include "VellumrixKit/Plan/AccessVersion.h"
#include "VellumrixKit/Plan/FileKind.h"
#include "VellumrixKit/Plan/MPPVersion.h"
#include "VellumrixKit/Plan/RecordingInfo.h"

namespace vx {

struct ComingInfo {
  FileKind kind;
  std::optional<std::int64_t> size;                              // bytes; none when unreadable
  std::optional<std::chrono::system_clock::time_point> modified;  // none when unreadable
  std::optional<AccessVersion> accessVersion;                    // Access with a known version only
  std::optional<MPPVersion> mppVersion;                          // a Project .mpp whose version was found
  std::optional<RecordingInfo> recording;                        // a .dvr-ms whose header was read

  friend bool operator==(const ComingInfo&, const ComingInfo&) = default;
};

}  // namespace vx
