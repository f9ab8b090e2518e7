#include "Vellumrix/Model/JSONFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vx {

nlohmann::ordered_json parseBoundedJSON(std::string_view bytes) {
  // The parser itself keeps its own stack; values below the limit are dropped as they come, so
  // nothing deep is ever built and no later dump or copy recurses through it.
  bool tooDeep = false;
  auto json = nlohmann::ordered_json::parse(
      bytes,
      [&tooDeep](int depth, nlohmann::ordered_json::parse_event_t, const nlohmann::ordered_json&) {
        if (depth > jsonDepthLimit) tooDeep = true;
        return !tooDeep;
      },
      false);
  return tooDeep ? nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded) : json;
}

JSONFileContents readJSONFile(const std::filesystem::path& file) {
  using State = JSONFileContents::State;
  // O_NONBLOCK: a pipe in the file's place must not hang the program at start.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {errno == ENOENT || errno == ENOTDIR ? State::missing : State::unusable, {}};
  std::string bytes;
  struct stat status {};
  bool usable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  while (usable) {
    char buffer[1 << 16];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      usable = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > jsonFileByteLimit) usable = false;
  }
  ::close(fd);
  if (!usable) return {State::unusable, {}};
  auto json = parseBoundedJSON(bytes);
  if (json.is_discarded() || !json.is_object()) return {State::unusable, {}};
  return {State::object, std::move(json)};
}

std::optional<nlohmann::ordered_json> readJSONObject(const std::filesystem::path& file) {
  auto contents = readJSONFile(file);
  if (contents.state != JSONFileContents::State::object) return std::nullopt;
  return std::move(contents.object);
}

}  // namespace vx
