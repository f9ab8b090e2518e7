/*
 * Encodes and decodes what a launch sends to a program already running: a greeting, messages and a
 * commit, framed as a four-byte length and a body. On the sending side, openMessages splits paths
 * into messages, encodeInstanceLaunch frames them behind the greeting, and instanceCommit gives
 * the closing frame. On the receiving side, bytes go in through receive, and next takes out one
 * frame per call until it needs more, meets the commit or fails. Commit and failure both end the
 * session.
 */
#include "Vellumrix/Shell/InstanceMessage/InstanceMessage.h"

#include <cstdint>

namespace vx::shell {
namespace {

constexpr std::size_t prefixBytes = 4;
constexpr std::string_view openVerb = "open";
constexpr std::string_view reopenVerb = "reopen";
// A launch's first frame and its last. A launch of another build greets differently, or not at
// all: it is never acknowledged, and says the running program didn't answer.
constexpr std::string_view greeting("launch 2\0", 9);
// The length is given because the final NUL belongs to the body; a view made from the pointer
// alone would stop before it.
constexpr std::string_view commit("commit\0", 7);

bool isGoodPath(std::string_view path) {
  // NUL ends a field, so a path containing one would be read back as two.
  return !path.empty() && path.size() <= maxInstancePathBytes && path.front() == '/' && path.find('\0') == path.npos;
}

// The body: NUL-terminated fields, the verb first. Read field by field, so a flood of paths is
// refused at the first one past the count.
std::optional<InstanceMessage> parseBody(std::string_view body) {
  // With a NUL certain at the end, each search below finds one, and `end + 1` never runs past the
  // body.
  if (body.empty() || body.back() != '\0') return std::nullopt;
  const std::size_t verbEnd = body.find('\0');
  const std::string_view verb = body.substr(0, verbEnd);
  body.remove_prefix(verbEnd + 1);
  if (verb == reopenVerb && body.empty()) return InstanceMessage{};
  if (verb != openVerb || body.empty()) return std::nullopt;
  InstanceMessage message{InstanceMessage::Kind::open, {}};
  while (!body.empty()) {
    const std::size_t end = body.find('\0');
    const std::string_view path = body.substr(0, end);
    if (!isGoodPath(path) || message.paths.size() == maxInstancePaths) return std::nullopt;
    message.paths.emplace_back(std::string(path));
    body.remove_prefix(end + 1);
  }
  return message;
}

std::string framed(std::string_view body) {
  const auto length = static_cast<std::uint32_t>(body.size());
  std::string out;
  out.reserve(prefixBytes + body.size());
  // Most significant byte first: a body of 300 bytes gets the prefix 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
  return out.append(body);
}

// All a launch sends before the running program confirms it.
constexpr std::size_t maxLaunchWithCommit = maxInstanceLaunchBytes + prefixBytes + commit.size();

enum class Status { incomplete, complete, invalid };

struct Frame {
  Status status;
  std::string_view body;
};

Frame frameAt(std::string_view received) {
  if (received.size() < prefixBytes) return {Status::incomplete, {}};
  std::uint32_t length = 0;
  // The cast keeps bytes from 0x80 up from being sign-extended into the length.
  for (std::size_t i = 0; i < prefixBytes; ++i) length = (length << 8) | static_cast<unsigned char>(received[i]);
  if (length == 0 || length > maxInstanceMessageBytes - prefixBytes) return {Status::invalid, {}};
  if (received.size() - prefixBytes < length) return {Status::incomplete, {}};
  return {Status::complete, received.substr(prefixBytes, length)};
}

}  // namespace

std::optional<std::string> encodeInstanceMessage(const InstanceMessage& message) {
  std::string body(message.kind == InstanceMessage::Kind::open ? openVerb : reopenVerb);
  body.push_back('\0');
  // An open needs at least one path and a reopen must have none, just as parseBody demands.
  if (message.kind == InstanceMessage::Kind::open && message.paths.empty()) return std::nullopt;
  if (message.paths.size() > maxInstancePaths) return std::nullopt;
  for (const auto& path : message.paths) {
    if (message.kind != InstanceMessage::Kind::open || !isGoodPath(path.native())) return std::nullopt;
    if (body.size() + path.native().size() + 1 > maxInstanceMessageBytes - prefixBytes) return std::nullopt;
    body += path.native();
    body.push_back('\0');
  }
  return framed(body);
}

std::optional<std::vector<InstanceMessage>> openMessages(const std::vector<std::filesystem::path>& paths) {
  if (paths.empty()) return std::nullopt;
  const std::size_t bodyLimit = bytesPerSentMessage - prefixBytes;
  const std::size_t emptyBody = openVerb.size() + 1;
  std::vector<InstanceMessage> messages;
  std::size_t body = 0;
  for (const auto& path : paths) {
    // One unusable path refuses the whole list, so none is dropped unnoticed.
    if (!isGoodPath(path.native())) return std::nullopt;
    const std::size_t field = path.native().size() + 1;
    // Starts a new message when the current one is full by count or by bytes. The body starts at 5
    // for "open" and its NUL; a 10-byte path adds 11, making 16.
    if (messages.empty() || messages.back().paths.size() == pathsPerSentMessage || body + field > bodyLimit) {
      messages.push_back({InstanceMessage::Kind::open, {}});
      body = emptyBody;
    }
    messages.back().paths.push_back(path);
    body += field;
  }
  return messages;
}

std::optional<InstanceLaunchFrames> encodeInstanceLaunch(const std::vector<InstanceMessage>& messages) {
  if (messages.size() > maxInstanceLaunchMessages) return std::nullopt;
  // The count starts at 1 for the greeting, which next acknowledges like a message.
  InstanceLaunchFrames launch{framed(greeting), 1};
  for (const auto& message : messages) {
    auto bytes = encodeInstanceMessage(message);
    if (!bytes || launch.frames.size() + bytes->size() > maxInstanceLaunchBytes) return std::nullopt;
    launch.frames += *bytes;
    ++launch.count;
  }
  return launch;
}

std::string instanceCommit() { return framed(commit); }

void InstanceSession::receive(std::string_view bytes) {
  if (done_ || overflow_) return;
  // What lies past the most a launch sends is never held: reading fails when it gets there.
  if (bytes.size() > maxLaunchWithCommit - total_) {
    bytes = bytes.substr(0, maxLaunchWithCommit - total_);
    overflow_ = true;
  }
  // Counts what was accepted over the whole session, so erasing consumed bytes below frees no
  // allowance.
  total_ += bytes.size();
  // Once per read, never per frame: each byte moves at most once.
  received_.erase(0, offset_);
  offset_ = 0;
  received_ += bytes;
}

InstanceSession::Step InstanceSession::fail() {
  done_ = true;
  messages_.clear();
  received_.clear();
  offset_ = 0;
  return Step::invalid;
}

InstanceSession::Step InstanceSession::next() {
  if (done_) return Step::invalid;
  const Frame frame = frameAt(std::string_view(received_).substr(offset_));
  if (frame.status == Status::invalid) return fail();
  // After an overflow the missing bytes were cut off, so this frame can never complete. Frames
  // that were whole before the cut are still handed out.
  if (frame.status == Status::incomplete) return overflow_ ? fail() : Step::more;
  Step step = Step::acknowledge;
  if (!greeted_) {
    if (frame.body != greeting) return fail();
    greeted_ = true;
  } else if (frame.body == commit) {
    // Whatever follows a commit is never read, however it arrives.
    if (messages_.empty()) return fail();
    // The messages are kept, unlike on failure, but from here on next gives invalid and receive
    // ignores its input.
    done_ = true;
    step = Step::committed;
  } else {
    auto message = parseBody(frame.body);
    if (!message || messages_.size() == maxInstanceLaunchMessages) return fail();
    messages_.push_back(std::move(*message));
  }
  // Only the offset moves here; the next receive erases the consumed bytes.
  offset_ += prefixBytes + frame.body.size();
  return step;
}

}  // namespace vx::shell
