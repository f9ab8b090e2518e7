// The details of a Media Center recording from its ASF header objects.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "TextKit/Text.h"
#include "VellumrixKit/Plan/RecordingInfo.h"

namespace {

// An absent text passes; only one that is present must be valid UTF-8.
void checkText(const std::optional<std::string>& text) {
  if (text && !vx::text::isValidUTF8(*text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto info = vx::RecordingInfo::fromASF(bytes);
  // Bytes that yield no recording are an ordinary outcome, not a failure.
  if (!info) return 0;
  for (const auto* text : {&info->title, &info->episode, &info->summary, &info->channel, &info->broadcast})
    checkText(*text);
  // NaN needs its own test because comparing it with 0 is false, so the second check would let it
  // through.
  if (info->duration && (std::isnan(*info->duration) || *info->duration < 0)) std::abort();
  (void)info->isEmpty();
  return 0;
}
