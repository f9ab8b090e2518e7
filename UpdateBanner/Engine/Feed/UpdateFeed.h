#pragma once
// The update feed: RSS 2.0 whose items carry their version and flags in the namespace
// urn:vellumrix:update:1 (the engine's README describes it). Feeds come from the network, so
// the reader refuses anything that could make it expand, nest or grow without bound.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "UpdateBanner/Engine/Feed/UpdateItem.h"

namespace updateengine {

inline constexpr char updateFeedNamespace[] = "urn:vellumrix:update:1";
inline constexpr std::size_t maximumFeedDepth = 16;
inline constexpr std::size_t maximumFeedItems = 500;
inline constexpr std::size_t maximumLinkBytes = 2048;
inline constexpr std::size_t maximumDescriptionBytes = 256 * 1024;

class UpdateFeedError : public std::runtime_error {
 public:
  enum class Kind {
    doctype,          // any document type declaration: no entities at all
    unknownEncoding,  // an encoding expat does not know itself
    tooDeep,
    tooManyItems,
    notAFeed,  // the root is not an RSS element
    malformed,
  };
  UpdateFeedError(Kind kind, const std::string& detail) : std::runtime_error(detail), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The usable items in feed order. An item without a valid version, or without a download page
// unless it is information-only, is left out; so is a link that is not a web address, and a
// description over 256 KiB. Throws UpdateFeedError.
std::vector<UpdateItem> parseUpdateFeed(std::string_view bytes);

// An absolute http or https address with a host, at most 2 KiB, without blanks or control
// characters.
bool isWebLink(std::string_view link);

// The newest item above the running version; none when there is none or it is the skipped one.
std::optional<UpdateItem> chooseOffer(const std::vector<UpdateItem>& items, std::string_view runningVersion,
                                      const std::optional<std::string>& skippedVersion);

}  // namespace updateengine
