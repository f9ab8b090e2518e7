// The program's own settings bytes: whatever a settings file holds, reading it neither crashes
// nor recurses without bound, and settings that decode survive a round trip.
#include <cstdlib>

#include "Vellumrix/Model/AppSettings.h"
#include "Vellumrix/Model/JSONFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto json = vx::parseBoundedJSON(bytes);
  if (!json.is_discarded()) {
    auto settings = json.find("settings");
    if (json.is_object() && settings != json.end()) (void)settings->dump();
  }
  if (auto settings = vx::AppSettings::strictlyDecoded(bytes)) {
    if (vx::AppSettings::strictlyDecoded(settings->encoded()) != settings) std::abort();
  }
  return 0;
}
