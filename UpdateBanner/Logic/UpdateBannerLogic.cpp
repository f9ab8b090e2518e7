/*
 * Turns plain facts about an offer, the windows and the badge into decisions, without side effects
 * or state kept between calls, so the functions can be called in any order. pickWindow narrows its
 * input through isEligible before it ranks anything, and the two badge rules share one text
 * comparison, so setting and clearing agree on what counts as the same label.
 */
#include "UpdateBanner/Logic/UpdateBannerLogic.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace updatebanner::UpdateBannerLogic {
namespace {

// "1" written by another program in a decomposed form is still "1": compare after NFC.
bool canonicallyEqual(std::string_view a, std::string_view b) {
  // Identical bytes answer before ICU is asked, so a failing normaliser only affects texts that
  // differ byte for byte; those then count as different.
  if (a == b) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  icu::UnicodeString left = nfc->normalize(icu::UnicodeString::fromUTF8(a), status);
  icu::UnicodeString right = nfc->normalize(icu::UnicodeString::fromUTF8(b), status);
  return U_SUCCESS(status) && left == right;
}

}  // namespace

UpdateBannerRoute route(bool userInitiated, bool critical, bool informationOnly, bool enabled, bool windowAvailable) {
  bool quiet = !userInitiated && !critical && !informationOnly && enabled && windowAvailable;
  return quiet ? UpdateBannerRoute::banner : UpdateBannerRoute::standard;
}

bool isEligible(const UpdateWindowCandidate& c) {
  // Both limits are inclusive: 360 by 160 passes, 359 by 160 does not.
  return c.isVisible && !c.isMiniaturized && (c.isMain || c.canBecomeMain) && c.isNormalLevel && !c.isSheet &&
         !c.isPanel && !c.isUpdaterWindow && c.width >= minWidth && c.height >= minHeight;
}

std::optional<std::int64_t> pickWindow(std::span<const UpdateWindowCandidate> candidates) {
  // The pointers refer to the caller's span and keep its order, so each search below finds the
  // front-most match. Filtering comes first: with 5 (plain), 7 (main) and 9 (key, but a panel), 9
  // drops out and 7 is chosen.
  std::vector<const UpdateWindowCandidate*> eligible;
  for (const auto& candidate : candidates) {
    if (isEligible(candidate)) eligible.push_back(&candidate);
  }
  if (eligible.empty()) return std::nullopt;
  auto first = [&](auto pred) { return std::find_if(eligible.begin(), eligible.end(), pred); };
  auto key = first([](const auto* c) { return c->isKey; });
  if (key != eligible.end()) return (*key)->id;
  auto main = first([](const auto* c) { return c->isMain; });
  if (main != eligible.end()) return (*main)->id;
  return eligible.front()->id;
}

UpdateBannerPlacement placement(bool hasTitleBar) {
  return hasTitleBar ? UpdateBannerPlacement::titlebarAccessory : UpdateBannerPlacement::overlay;
}

std::vector<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes) {
  std::vector<UpdateBannerAction> list;
  if (hasNotes) list.push_back(UpdateBannerAction::whatsNew);
  // An install under way can no longer be skipped: with notes the list is then whatsNew, later,
  // install.
  if (stage != UpdateBannerStage::installing) list.push_back(UpdateBannerAction::skip);
  list.push_back(UpdateBannerAction::later);
  list.push_back(UpdateBannerAction::install);
  return list;
}

std::optional<std::string> badgeLabel(const std::optional<std::string>& current, std::string_view wanted) {
  if (!current || current->empty() || canonicallyEqual(*current, wanted)) return std::string(wanted);
  return std::nullopt;
}

bool shouldClearBadge(const std::optional<std::string>& current, bool ours, std::string_view wanted) {
  // Ownership alone is not enough: if the badge was ours but now reads "3", it stays.
  return ours && current && canonicallyEqual(*current, wanted);
}

}  // namespace updatebanner::UpdateBannerLogic
