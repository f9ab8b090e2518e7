#pragma once
// What a second launch tells the running program: open these files, or come back (a reopen).
// Each frame is a 4-byte big-endian length, then its body: "open\0" followed by each absolute
// path and a NUL, or "reopen\0". Paths are bytes, never text: an old 8-bit name arrives as it
// was given.
//
// A launch sends all of its frames on one connection: "launch 2\0" first, then its messages. The
// running program acknowledges each frame and holds the messages; once every frame is
// acknowledged the launch sends "commit\0", the messages take effect, and the running program
// confirms. A launch says its files were handed over only once that confirmation came: a launch
// that gives up earlier, or whose connection goes, leaves nothing behind or tries again.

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
// The longest argument the system passes a program, made absolute against the longest folder: a
// name longer than a file can have still reaches the window, which says it can't be read. A
// window would take minutes to lay out a name of megabytes.
inline constexpr std::size_t maxInstancePathBytes = 128 * 1024 + 4096;
// More than any shell's file list, far fewer than the rows a folder may bring.
inline constexpr std::size_t maxInstancePaths = 10000;
// What one message a launch sends carries at most, well inside the limits above: the running
// program reads a message and starts opening its files within one turn of its window thread,
// which these keep to a few milliseconds.
inline constexpr std::size_t pathsPerSentMessage = 2500;
inline constexpr std::size_t bytesPerSentMessage = 1024 * 1024;
// What the running program holds for one launch until its commit, frames included.
inline constexpr std::size_t maxInstanceLaunchBytes = 64 * 1024 * 1024;
// The messages of one launch: at 2,500 names each, far more than the longest command line the
// system passes a program carries. Counted apart from the bytes, since a flood of tiny frames
// costs the reader per frame.
inline constexpr std::size_t maxInstanceLaunchMessages = 1024;

// None when the message would pass a limit, or a path is empty, relative or holds a NUL.
std::optional<std::string> encodeInstanceMessage(const InstanceMessage& message);

// The open messages that carry `paths` to the running program, in order, each within what a
// launch sends in one: a launch with more files sends several. None when a path could
// never be sent (empty, relative, too long or holding a NUL), or when there are no paths.
std::optional<std::vector<InstanceMessage>> openMessages(const std::vector<std::filesystem::path>& paths);

// What a launch writes: the greeting and its messages, every frame to be acknowledged before it
// writes the commit. None when a message can't be encoded or the launch passes what the running
// program holds for one (its bytes or its count of messages).
struct InstanceLaunchFrames {
  std::string frames;
  std::size_t count = 0;  // the acknowledgements to wait for
};
std::optional<InstanceLaunchFrames> encodeInstanceLaunch(const std::vector<InstanceMessage>& messages);
std::string instanceCommit();
// Bytes the running program sends: one per frame taken, and one once a commit took effect.
inline constexpr char instanceAcknowledgement = '\x06';
inline constexpr char instanceConfirmation = '\x04';

// The running program's side of one connection: the bytes received so far, read frame by frame.
// It holds no more than a launch can send before its commit, and reads each byte once.
class InstanceSession {
 public:
  enum class Step {
    more,         // waits for more bytes
    acknowledge,  // a frame was taken: acknowledge it
    committed,    // the launch committed: take its messages; nothing follows
    invalid,      // the bytes can't be a launch: drop the connection and its messages
  };

  // Bytes past the most a launch sends up to its commit are never held: reading fails there.
  void receive(std::string_view bytes);
  // Reads at most one frame, so a launch of many frames is taken in several steps.
  Step next();
  std::vector<InstanceMessage> takeMessages() { return std::move(messages_); }
  // Every frame received is acknowledged and the commit may come: a launch about to be confirmed.
  bool awaitsCommit() const { return greeted_ && !messages_.empty() && !hasUnread() && !done_; }
  bool hasUnread() const { return offset_ < received_.size(); }

 private:
  Step fail();

  std::string received_;
  std::size_t offset_ = 0;  // where the next frame starts
  std::size_t total_ = 0;   // every byte received
  std::vector<InstanceMessage> messages_;
  bool greeted_ = false;
  bool overflow_ = false;
  bool done_ = false;
};

}  // namespace vx::shell
