/*
 * Feeds small RSS documents to parseUpdateFeed and checks what comes back: the kept items and
 * their fields, or an UpdateFeedError of a given kind. The string helpers build those documents,
 * so most tests state only the part of an item that matters to them. A bad item or field costs
 * only itself, while a fault in the document as a whole throws. The last two tests leave XML aside
 * and pin version comparison and the choice of an offer, which must agree on what counts as newer
 * or equal.
 */
#include <gtest/gtest.h>

#include "UpdateBanner/Engine/Feed/UpdateFeed.h"
#include "UpdateBanner/Engine/Feed/UpdateVersion.h"

namespace updateengine {
namespace {

// The vx prefix is bound on the root element here, so items passed in may use vx: names without
// declaring them. Input built without this wrapper has to bind the prefix itself.
std::string feed(const std::string& items) {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:vx="urn:vellumrix:update:1"><channel><title>Vellumrix</title>)" +
         items + "</channel></rss>";
}

// The default link makes an item that survives parsing on its version alone. Passing "" for more
// leaves the item without a download page.
std::string item(const std::string& version, const std::string& more = "<link>https://example.com/get</link>") {
  return "<item><vx:version>" + version + "</vx:version>" + more + "</item>";
}

// The blanks around the version and the line breaks around the link must be gone from the result,
// while the markup inside the CDATA section arrives unchanged. A flag counts as set by its
// presence, whether written as one empty tag or as an open and close pair.
TEST(UpdateFeed, ReadsEveryFieldOfAnItem) {
  const auto items = parseUpdateFeed(feed(R"(<item>
      <title>Vellumrix 2.1</title>
      <vx:version> 2.1.0 </vx:version>
      <vx:displayVersion>2.1 “Otter”</vx:displayVersion>
      <description format="html"><![CDATA[<p>Faster <b>exports</b></p>]]></description>
      <link>
        https://example.com/download
      </link>
      <vx:releaseNotesLink>https://example.com/notes/2.1</vx:releaseNotesLink>
      <vx:fullReleaseNotesLink>https://example.com/notes</vx:fullReleaseNotesLink>
      <vx:critical/>
      <vx:informationOnly></vx:informationOnly>
    </item>)"));
  // The initialisers are positional, so they follow the member order of UpdateItem. A member added
  // in the middle of that struct shifts the values here.
  const UpdateItem expected{"2.1.0",
                            "2.1 “Otter”",
                            "<p>Faster <b>exports</b></p>",
                            "html",
                            "https://example.com/notes/2.1",
                            "https://example.com/notes",
                            "https://example.com/download",
                            true,
                            true};
  // ASSERT stops the test on a wrong count, since items[0] on an empty vector would be out of
  // bounds.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], expected);
}

TEST(UpdateFeed, MinimalItemTakesItsVersionForDisplay) {
  const auto items = parseUpdateFeed(feed(item("3")));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].displayVersion, "3");
  EXPECT_FALSE(items[0].description);
  EXPECT_FALSE(items[0].descriptionFormat);
  EXPECT_FALSE(items[0].critical);
}

// Each feed holds one item; the table says whether it survives and what is left of it.
TEST(UpdateFeed, KeepsOrDropsItemsAndFields) {
  // One digit over the limit; the table cuts it back to 64 for the case that must still be
  // accepted.
  const std::string longVersion(65, '1');
  // The prefix has 20 characters, so the link is 2068 bytes long, over the limit of 2048.
  const std::string longLink = "https://example.com/" + std::string(2048, 'a');
  const std::string hugeNotes(maximumDescriptionBytes + 1, 'x');
  struct Case {
    std::string name;
    std::string item;
    bool kept;
    // Dropped items never reach the check, and kept ones whose fields don't matter pass with this
    // default.
    std::function<bool(const UpdateItem&)> check = [](const UpdateItem&) { return true; };
  };
  // A bad download page drops the item unless it is information only, whereas a bad notes link,
  // display version or description loses just that field. The tab in the display version is
  // written as &#9;, and the field then falls back to the version, "2". An unprefixed version
  // element is ignored, which leaves its item with no version at all.
  const std::vector<Case> cases = {
      {"no version", "<item><link>https://example.com/get</link></item>", false},
      {"version with letters", item("2.0b1"), false},
      {"version with an empty part", item("2..1"), false},
      {"version over 64 bytes", item(longVersion), false},
      {"version of 64 bytes", item(longVersion.substr(0, 64)), true},
      {"no download page", item("2", ""), false},
      {"javascript download page", item("2", "<link>javascript:alert(1)</link>"), false},
      {"file download page", item("2", "<link>file:///etc/passwd</link>"), false},
      {"download page without host", item("2", "<link>https:///path</link>"), false},
      {"relative download page", item("2", "<link>/download</link>"), false},
      {"download page over 2 KiB", item("2", "<link>" + longLink + "</link>"), false},
      {"information only without a page", item("2", "<vx:informationOnly/>"), true},
      {"javascript notes link dropped",
       item("2", "<link>https://e.com/</link><vx:releaseNotesLink>javascript:x()</vx:releaseNotesLink>"), true,
       [](const UpdateItem& i) { return !i.releaseNotesLink; }},
      {"file notes link dropped",
       item("2", "<link>https://e.com/</link><vx:fullReleaseNotesLink>file:///x</vx:fullReleaseNotesLink>"), true,
       [](const UpdateItem& i) { return !i.fullReleaseNotesLink; }},
      {"capital scheme", item("2", "<link>HTTPS://E.com/</link>"), true},
      {"link with a blank", item("2", "<link>https://e.com/a b</link>"), false},
      {"display version with a tab",
       item("2", "<link>https://e.com/</link><vx:displayVersion>2&#9;x</vx:displayVersion>"), true,
       [](const UpdateItem& i) { return i.displayVersion == "2"; }},
      {"description over 256 KiB left out, links kept",
       item("2", "<link>https://e.com/</link><description>" + hugeNotes +
                     "</description>"
                     "<vx:releaseNotesLink>https://e.com/n</vx:releaseNotesLink>"),
       true, [](const UpdateItem& i) { return !i.description && i.releaseNotesLink == "https://e.com/n"; }},
      {"text description kept as written",
       item("2", "<link>https://e.com/</link><description format=\"text\"> a &lt;b&gt; </description>"), true,
       [](const UpdateItem& i) { return i.description == " a <b> " && i.descriptionFormat == "text"; }},
      {"first field of a kind counts", item("2", "<link>https://e.com/1</link><link>https://e.com/2</link>"), true,
       [](const UpdateItem& i) { return i.downloadPage == "https://e.com/1"; }},
      {"names outside the namespace are not ours", "<item><version>2</version><link>https://e.com/</link></item>",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto items = parseUpdateFeed(feed(c.item));
    // A wrong count ends the whole test, so the cases after it don't run; the trace names the one
    // that failed.
    ASSERT_EQ(items.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_TRUE(c.check(items[0]));
    }
  }
}

TEST(UpdateFeed, RefusesHostileAndBrokenFeeds) {
  using Kind = UpdateFeedError::Kind;
  // rss, channel and 15 x elements make 17 levels, one more than the limit. Nothing is closed, so
  // the depth has to be reported while descending, before the missing end tags would make the
  // document malformed.
  std::string deep = "<rss><channel>";
  for (int i = 0; i < 15; ++i) deep += "<x>";
  std::string items;
  // The inclusive bound gives 501 items, one too many.
  for (int i = 0; i <= 500; ++i) items += item("2");
  // The entities of the first case would grow tenfold at each step, to 1000 characters for &c;,
  // but the doctype alone decides the kind. The cut at 150 falls inside a tag: the wrapper takes
  // 125 characters, and the cut leaves "</vx:v" of the version's closing tag.
  const std::vector<std::pair<std::string, Kind>> cases = {
      {R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
         <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><rss><channel><item><description>&c;</description></item></channel></rss>)",
       Kind::doctype},
      {R"(<!DOCTYPE rss SYSTEM "http://example.com/rss.dtd"><rss/>)", Kind::doctype},
      {R"(<?xml version="1.0" encoding="x-user-defined"?><rss/>)", Kind::unknownEncoding},
      {deep, Kind::tooDeep},
      {feed(items), Kind::tooManyItems},
      {R"(<feed xmlns="http://www.w3.org/2005/Atom"/>)", Kind::notAFeed},
      {feed(item("2")).substr(0, 150), Kind::malformed},
      {"", Kind::malformed},
      {"<rss><channel><item>&undefined;</item></channel></rss>", Kind::malformed},
      {"<rss>\xff\xfe</rss>", Kind::malformed},
  };
  for (const auto& [bytes, kind] : cases) {
    // Shortened because one of the feeds holds 501 items and would flood the failure message.
    SCOPED_TRACE(bytes.substr(0, 60));
    try {
      parseUpdateFeed(bytes);
      // Reached only when parsing returns normally. The failure is recorded without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "read";
    } catch (const UpdateFeedError& e) {
      EXPECT_EQ(e.kind(), kind) << e.what();
    }
  }
}

TEST(UpdateFeed, KnownEncodingsAndExactLimitsRead) {
  std::string items;
  for (int i = 0; i < 500; ++i) items += item("2");
  EXPECT_EQ(parseUpdateFeed(feed(items)).size(), 500u);
  // The byte E9 is é in ISO-8859-1 and must come out as UTF-8. This feed is written without the
  // helper, so each vx element declares the namespace itself.
  EXPECT_EQ(parseUpdateFeed("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><item><vx:version "
                            "xmlns:vx=\"urn:vellumrix:update:1\">2</vx:version><vx:displayVersion "
                            "xmlns:vx=\"urn:vellumrix:update:1\">2 \xe9t\xe9</vx:displayVersion><link>https://e.com/"
                            "</link></item></channel></rss>")[0]
                .displayVersion,
            "2 été");
  // Depth 16 exactly.
  std::string deep = "<rss><channel>";
  // Two outer elements and 14 inner ones reach the limit of 16. The tags are closed this time, and
  // a valid channel without items gives an empty list, not an error.
  for (int i = 0; i < 14; ++i) deep += "<x>";
  for (int i = 0; i < 14; ++i) deep += "</x>";
  EXPECT_TRUE(parseUpdateFeed(deep + "</channel></rss>").empty());
}

TEST(UpdateVersion, ComparesNumerically) {
  // The third value is the sign expected for the first version against the second. Missing parts
  // count as zero, so "1.2" equals "1.2.0", and the long numbers exceed 64 bits, so parts can't be
  // compared as plain integers. "1.x" still gets an order, although isUpdateVersion accepts digits
  // and dots only.
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"1.10", "1.9", 1},
      {"1.2", "1.2.0", 0},
      {"1.2.0.1", "1.2", 1},
      {"01.2", "1.2", 0},
      {"0.1.0", "0.1", 0},
      {"2", "10", -1},
      {"99999999999999999999999", "99999999999999999999998", 1},
      {"1.0", "1.0.0.0", 0},
      {"1.x", "1.0", 0},
  };
  for (const auto& [a, b, order] : cases) {
    EXPECT_EQ(compareVersions(a, b), order) << a << " vs " << b;
    // Swapping the arguments must flip the sign exactly, which also ties the results to -1, 0 and
    // 1.
    EXPECT_EQ(compareVersions(b, a), -order) << b << " vs " << a;
  }
  for (const char* good : {"1", "0.1.0", "2024.10.3"}) EXPECT_TRUE(isUpdateVersion(good)) << good;
  for (const char* bad : {"", ".1", "1.", "1..2", "-1", "+1", "1 .2", "v1", "1.2a"}) {
    EXPECT_FALSE(isUpdateVersion(bad)) << bad;
  }
}

TEST(UpdateFeed, ChoosesTheNewestItemAboveTheRunningVersion) {
  const auto make = [](std::string version) {
    UpdateItem i;
    i.version = version;
    i.displayVersion = version;
    return i;
  };
  // Deliberately unsorted, with "2.0" and "2.0.0" equal in value, so the result can't depend on
  // the feed listing the newest first.
  const std::vector<UpdateItem> items = {make("1.5"), make("2.0"), make("1.10"), make("2.0.0")};
  EXPECT_EQ(chooseOffer(items, "1.0", std::nullopt)->version, "2.0");  // the first of equals
  EXPECT_EQ(chooseOffer({make("1.10"), make("1.9")}, "1.2", std::nullopt)->version, "1.10");
  // An item equal to the running version is no update.
  EXPECT_FALSE(chooseOffer(items, "2.0", std::nullopt));
  EXPECT_FALSE(chooseOffer(items, "3", std::nullopt));
  // Skipping the newest offers nothing, not the one before it.
  EXPECT_FALSE(chooseOffer(items, "1.0", std::string("2")));
  // A skipped version older than the newest doesn't hold the newest back.
  EXPECT_EQ(chooseOffer(items, "1.0", std::string("1.5"))->version, "2.0");
  EXPECT_FALSE(chooseOffer({}, "1.0", std::nullopt));
}

}  // namespace
}  // namespace updateengine
