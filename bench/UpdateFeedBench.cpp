// `vellumrix-bench updates`, line feed: reading a 1 MiB update feed of 500 items, each with
// HTML notes in CDATA and its links, as the engine does on the window thread.

#include <stdexcept>
#include <string>

#include "Bench.h"
#include "UpdateBanner/Engine/Feed/UpdateFeed.h"

namespace vx::bench {
namespace {

// Builds the feed in memory so that its total stays just under 1 MiB, whatever the lengths of the
// version numbers and fixed tags.
std::string largeFeed() {
  constexpr std::size_t items = 500;
  constexpr std::size_t size = 1024 * 1024;
  std::string feed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:vx="urn:vellumrix:update:1"><channel><title>Vellumrix</title>
)";
  const std::string close = "</channel></rss>\n";
  const std::string paragraph = "<li>Tables open faster &amp; exports keep their code page.</li>\n";
  for (std::size_t i = 0; i < items; ++i) {
    const std::string version = "2." + std::to_string(i);
    std::string item = "<item><title>Vellumrix " + version + "</title><vx:version>" + version +
                       "</vx:version>\n<link>https://updates.example.com/vellumrix/" + version +
                       "</link>\n<vx:releaseNotesLink>https://updates.example.com/notes/" + version +
                       "</vx:releaseNotesLink>\n<description format=\"html\"><![CDATA[<ul>\n";
    // Shares the bytes still unused among the items still to come, about 2,096 for the first, so
    // what one item leaves over goes to later ones. The 40 spare bytes in the loop below cover the
    // 30-byte closing text, which keeps a padded item inside its budget.
    const std::size_t budget = (size - feed.size() - close.size()) / (items - i);
    while (item.size() + paragraph.size() + 40 < budget) item += paragraph;
    item += "</ul>]]></description></item>\n";
    feed += item;
  }
  return feed + close;
}

// Another bench registers under the same name; commands are kept in a multimap, so both run.
const Registration registration([] {
  registerCommand("updates", [] {
    const std::string feed = largeFeed();
    if (feed.size() > 1024 * 1024 || feed.size() < 1000 * 1024) throw std::runtime_error("the bench feed is not 1 MiB");
    std::size_t read = 0;
    // The count leaves the timed lambda so that the last run's result can be checked below.
    printResult("feed", medianSeconds([&] { read = updateengine::parseUpdateFeed(feed).size(); }));
    if (read != 500) throw std::runtime_error("the feed bench read " + std::to_string(read) + " items");
  });
});

}  // namespace
}  // namespace vx::bench
