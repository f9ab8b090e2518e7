#pragma once
// The update banner's rules as pure functions over plain values: where an offer goes, which
// window carries the bar, how it is placed, which buttons it shows, when the badge is ours, and
// how release notes become plain text. Nothing here touches a window, a badge or the engine, so
// every rule is tested without a display. Texts are UTF-8.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace updatebanner {

enum class UpdateBannerRoute { banner, standard };
enum class UpdateBannerStage { notDownloaded, downloaded, installing };
enum class UpdateBannerAction { whatsNew, skip, later, install };
enum class UpdateBannerChoice { install, later, skip, showFullWindow };
enum class UpdateBannerPlacement { titlebarAccessory, overlay };

// What the window choice needs to know of one window; the host reads these facts from the window.
struct UpdateWindowCandidate {
  std::int64_t id = 0;
  bool isVisible = false;
  bool isMiniaturized = false;
  bool isKey = false;
  bool isMain = false;
  bool canBecomeMain = false;
  bool isNormalLevel = false;
  bool isSheet = false;
  bool isPanel = false;
  bool isUpdaterWindow = false;
  bool hasTitleBar = false;
  double width = 0;
  double height = 0;

  bool operator==(const UpdateWindowCandidate&) const = default;
};

namespace UpdateBannerLogic {

inline constexpr double minWidth = 360;
inline constexpr double minHeight = 160;

// `standard` unless the offer was found in the background, is neither critical nor
// information-only, the banner is enabled and a window is available.
UpdateBannerRoute route(bool userInitiated, bool critical, bool informationOnly, bool enabled, bool windowAvailable);

bool isEligible(const UpdateWindowCandidate& candidate);

// Among the eligible candidates (given front to back): the key one, else the main one, else the
// front-most. Its id, or none.
std::optional<std::int64_t> pickWindow(std::span<const UpdateWindowCandidate> candidates);

UpdateBannerPlacement placement(bool hasTitleBar);

std::vector<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes);

// The label to set: wanted when the badge is absent, empty or already wanted; none when it shows
// something of someone else's. Labels compare as canonically equivalent texts.
std::optional<std::string> badgeLabel(const std::optional<std::string>& current, std::string_view wanted);
bool shouldClearBadge(const std::optional<std::string>& current, bool ours, std::string_view wanted);

// Release notes as the plain text the popover shows. A format other than "html" (in any case) is
// plain text and only trimmed; no format, or "html", is converted from HTML.
std::string plainNotes(const std::optional<std::string>& description, const std::optional<std::string>& format);

// Named references, then numeric ones (&#N; and &#xH;), then &amp; last, so each is decoded once.
std::string decodeEntities(std::string_view text);

}  // namespace UpdateBannerLogic

}  // namespace updatebanner
