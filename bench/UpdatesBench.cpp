// `vellumrix-bench updates`: release notes from a feed made plain text on the window thread.
// plainNotes-hostile: 256 KiB of unclosed "<script" and "<style" with no '>' anywhere;
// plainNotes-plain: 64 KiB of ordinary HTML release notes.

#include <string>

#include "Bench.h"
#include "UpdateBanner/Logic/UpdateBannerLogic.h"

namespace vx::bench {
namespace {

std::string repeatedTo(std::size_t size, const std::string& piece) {
  std::string text;
  text.reserve(size + piece.size());
  while (text.size() < size) text += piece;
  return text;
}

void benchNotes(const char* name, const std::string& description) {
  std::string notes;
  printResult(name, medianSeconds([&] { notes = updatebanner::UpdateBannerLogic::plainNotes(description, "html"); }));
}

const Registration registration([] {
  registerCommand("updates", [] {
    benchNotes("plainNotes-hostile", repeatedTo(256 * 1024, "<script <style "));
    benchNotes(
        "plainNotes-plain",
        repeatedTo(64 * 1024,
                   "<h2>Version 2.4</h2>\n<p>This release makes tables open faster &amp; fixes a crash.</p>\n"
                   "<ul>\n  <li><b>Faster</b> opening of large tables&nbsp;&mdash; up to 3&times;.</li>\n"
                   "  <li>Exports keep the code page &#8212; see <a href=\"https://example.com\">notes</a>.</li>\n"
                   "</ul>\n<style>p { margin: 0 }</style><br/>\n"));
  });
});

}  // namespace
}  // namespace vx::bench
