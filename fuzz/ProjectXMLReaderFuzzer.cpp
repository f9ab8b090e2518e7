// Project XML: reading fails only with the reader's own failure, and every cell of the plan
// read decodes.
#include "VellumrixKit/Plan/ProjectXMLReader.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto plan = vx::ProjectXMLReader::read(bytes, "plan");
    vx::fuzz::decodeEveryCell(plan);
    (void)plan.overallPercentComplete();
    for (const auto& task : plan.tasks()) (void)plan.predecessorText(task);
  } catch (const vx::ProjectXMLReader::Failure&) {
  }
  (void)vx::ProjectXMLReader::minutesFromDuration(bytes.substr(0, 64));
  return 0;
}
