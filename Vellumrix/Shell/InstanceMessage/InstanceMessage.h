#pragma once
// What a second launch tells the running program: open these files, or come back (a reopen).
// One message per connection: a 4-byte big-endian length, then the body "open\0" followed by
// each absolute path and a NUL, or "reopen\0". Paths are bytes, never text: an old 8-bit name
// arrives as it was given.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::shell {

struct InstanceMessage {
  enum class Kind { open, reopen };
  Kind kind = Kind::reopen;
  std::vector<std::filesystem::path> paths;  // absolute; empty for a reopen

  friend bool operator==(const InstanceMessage&, const InstanceMessage&) = default;
};

// The whole message, length prefix included.
inline constexpr std::size_t maxInstanceMessageBytes = 8 * 1024 * 1024;
// The system's limit: no longer path names a file. A window would take minutes to lay out a
// name of megabytes.
inline constexpr std::size_t maxInstancePathBytes = 4096;
// More than any shell's file list, far fewer than the rows a folder may bring.
inline constexpr std::size_t maxInstancePaths = 10000;
// What one message a launch sends carries at most, well inside the limits above: the running
// program reads a message and starts opening its files within one turn of its window thread,
// which these keep to a few milliseconds.
inline constexpr std::size_t pathsPerSentMessage = 2500;
inline constexpr std::size_t bytesPerSentMessage = 1024 * 1024;

struct InstanceMessageDecoding {
  enum class Status { incomplete, complete, invalid };
  Status status = Status::incomplete;
  std::optional<InstanceMessage> message;  // only when complete

  friend bool operator==(const InstanceMessageDecoding&, const InstanceMessageDecoding&) = default;
};

// None when the message would pass a limit, or a path is empty, relative or holds a NUL.
std::optional<std::string> encodeInstanceMessage(const InstanceMessage& message);

// The open messages that carry `paths` to the running program, in order, each within what a
// launch sends in one: a launch with more files sends several. None when a path could
// never be sent (empty, relative, too long or holding a NUL), or when there are no paths.
std::optional<std::vector<InstanceMessage>> openMessages(const std::vector<std::filesystem::path>& paths);

// Everything received on one connection so far. Incomplete until the announced length has
// arrived; invalid as soon as the bytes cannot become a good message (a length over the limit,
// bytes past the end, an unknown verb, a relative, empty or too long path, an open without paths
// or with too many).
InstanceMessageDecoding decodeInstanceMessage(std::string_view received);

}  // namespace vx::shell
