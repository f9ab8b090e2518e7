#pragma once
// What the engine hands a user driver about one offer. Texts are UTF-8 as the feed gave them;
// links are absolute http or https addresses with a host.

#include <optional>
#include <string>

namespace updateengine {

struct UpdateItem {
  std::string version;         // dot-separated whole numbers, compared numerically
  std::string displayVersion;  // the feed's display version, else `version`
  std::optional<std::string> description;
  std::optional<std::string> descriptionFormat;  // the feed's "format" attribute as written
  std::optional<std::string> releaseNotesLink;
  std::optional<std::string> fullReleaseNotesLink;
  std::optional<std::string> downloadPage;
  bool critical = false;
  bool informationOnly = false;

  bool operator==(const UpdateItem&) const = default;
};

struct UpdateState {
  bool userInitiated = false;
  // 1: downloaded, 2: installing, any other value: not downloaded yet. The feed engine only
  // ever offers 0: it never downloads.
  int stage = 0;

  bool operator==(const UpdateState&) const = default;
};

}  // namespace updateengine
