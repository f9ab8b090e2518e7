#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// What the ASF header of a Media Center .dvr-ms recording says about it.
struct RecordingInfo {
  std::optional<std::string> title;
  std::optional<std::string> episode;
  std::optional<std::string> summary;
  std::optional<std::string> channel;
  std::optional<std::string> broadcast;  // the first broadcast as the file writes it, not parsed
  std::optional<double> duration;        // seconds
  bool copyProtected = false;

  // From the start of the file (the loader reads at most 4 MiB); none when the bytes do not
  // begin with an ASF header. Never fails: a size running past its bounds ends the walk.
  static std::optional<RecordingInfo> fromASF(std::string_view bytes);

  // Nothing worth showing: no title, episode, channel or duration.
  bool isEmpty() const { return !title && !episode && !channel && !duration; }

  friend bool operator==(const RecordingInfo&, const RecordingInfo&) = default;
};

}  // namespace vx
