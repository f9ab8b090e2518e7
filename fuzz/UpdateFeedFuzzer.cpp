// Update feed: reading fails only with the reader's own failure; every item it keeps holds a
// version, web links only, and notes that become plain UTF-8 text.
#include <cstdlib>

#include "TextKit/Text.h"
#include "UpdateBanner/Engine/Feed/UpdateFeed.h"
#include "UpdateBanner/Engine/Feed/UpdateVersion.h"
#include "UpdateBanner/Logic/UpdateBannerLogic.h"

namespace {

void require(bool promise) {
  if (!promise) std::abort();
}

void checkLink(const std::optional<std::string>& link) {
  if (link) require(updateengine::isWebLink(*link));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto items = updateengine::parseUpdateFeed(bytes);
    require(items.size() <= updateengine::maximumFeedItems);
    for (const auto& item : items) {
      require(updateengine::isUpdateVersion(item.version));
      require(!item.displayVersion.empty() && item.displayVersion.size() <= updateengine::maximumVersionBytes);
      require(item.downloadPage || item.informationOnly);
      checkLink(item.downloadPage);
      checkLink(item.releaseNotesLink);
      checkLink(item.fullReleaseNotesLink);
      const std::string notes = updatebanner::UpdateBannerLogic::plainNotes(item.description, item.descriptionFormat);
      require(vx::text::isValidUTF8(notes));
    }
    (void)updateengine::chooseOffer(items, "1.0", std::string("2"));
  } catch (const updateengine::UpdateFeedError&) {
  }
  return 0;
}
