// The banner's rules on plain values: route, window choice, buttons, badge, release notes.

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <vector>

#include "TextKit/Text.h"
#include "UpdateBanner/Logic/UpdateBannerLogic.h"

namespace updatebanner {
namespace {

namespace logic = UpdateBannerLogic;
using Action = UpdateBannerAction;
using Stage = UpdateBannerStage;

// The first call holds the one argument combination expected to give the banner. Each later call
// differs from it in exactly one argument, so a failing line names the argument that route no
// longer respects.
TEST(UpdateBannerLogicRoute, OnlyAQuietBackgroundOfferWithAWindowGoesToTheBanner) {
  EXPECT_EQ(logic::route(false, false, false, true, true), UpdateBannerRoute::banner);
  // Each argument flipped from its background value.
  EXPECT_EQ(logic::route(true, false, false, true, true), UpdateBannerRoute::standard);
  EXPECT_EQ(logic::route(false, true, false, true, true), UpdateBannerRoute::standard);
  EXPECT_EQ(logic::route(false, false, true, true, true), UpdateBannerRoute::standard);
  EXPECT_EQ(logic::route(false, false, false, false, true), UpdateBannerRoute::standard);
  EXPECT_EQ(logic::route(false, false, false, true, false), UpdateBannerRoute::standard);
}

// Baseline that the window tests then alter. The flags not set here (key, main, miniaturized,
// sheet, panel, updater) keep the struct's defaults, and the tests rely on those being false. The
// size lies well above the 360 by 160 minimum, so a test that alters one property sees the effect
// of that one alone.
UpdateWindowCandidate eligibleWindow(std::int64_t id) {
  UpdateWindowCandidate c;
  c.id = id;
  c.isVisible = true;
  c.canBecomeMain = true;
  c.isNormalLevel = true;
  c.hasTitleBar = true;
  c.width = 800;
  c.height = 600;
  return c;
}

// Each case spoils one property of a key window, so a rejection can come only from that property.
// The 359.9 case guards against comparing a rounded width: rounding would give 360 and let the
// window through.
TEST(UpdateBannerLogicPick, NoDisqualifiedWindowIsChosenEvenWhenKey) {
  struct Case {
    const char* name;
    void (*spoil)(UpdateWindowCandidate&);
  };
  const Case cases[] = {
      {"invisible", [](UpdateWindowCandidate& c) { c.isVisible = false; }},
      {"minimised", [](UpdateWindowCandidate& c) { c.isMiniaturized = true; }},
      {"cannot become main", [](UpdateWindowCandidate& c) { c.canBecomeMain = false; }},
      {"other level", [](UpdateWindowCandidate& c) { c.isNormalLevel = false; }},
      {"sheet", [](UpdateWindowCandidate& c) { c.isSheet = true; }},
      {"panel", [](UpdateWindowCandidate& c) { c.isPanel = true; }},
      {"updater window", [](UpdateWindowCandidate& c) { c.isUpdaterWindow = true; }},
      {"359 wide", [](UpdateWindowCandidate& c) { c.width = 359; }},
      {"159 high", [](UpdateWindowCandidate& c) { c.height = 159; }},
      {"359.9 wide", [](UpdateWindowCandidate& c) { c.width = 359.9; }},
  };
  for (const auto& test : cases) {
    // Built anew for each case, so that one case's damage does not carry over into the next.
    UpdateWindowCandidate key = eligibleWindow(7);
    key.isKey = true;
    test.spoil(key);
    EXPECT_FALSE(logic::isEligible(key)) << test.name;
    // Alone, the spoiled window must give no choice at all, which shows there is no fallback to an
    // ineligible window.
    std::vector<UpdateWindowCandidate> alone = {key};
    EXPECT_EQ(logic::pickWindow(alone), std::nullopt) << test.name;
    // The spoiled window is both key and first in the list, yet window 8 must win, so neither
    // advantage may be weighed before eligibility.
    std::vector<UpdateWindowCandidate> withOther = {key, eligibleWindow(8)};
    EXPECT_EQ(logic::pickWindow(withOther), 8) << test.name;
  }
}

TEST(UpdateBannerLogicPick, SizeBoundsAreInclusiveAndTitleBarAndKeyDoNotMatter) {
  UpdateWindowCandidate c = eligibleWindow(1);
  // Exactly on both minimums. Together with the 359 and 159 cases above, this fixes the comparison
  // as "at least", not "more than".
  c.width = 360;
  c.height = 160;
  c.hasTitleBar = false;
  EXPECT_TRUE(logic::isEligible(c));
  // Being main makes up for canBecomeMain being false. The "cannot become main" case above leaves
  // isMain unset and is rejected, so one of the two is required.
  c.canBecomeMain = false;
  c.isMain = true;  // main already, though it could not become main
  EXPECT_TRUE(logic::isEligible(c));
}

// List order stands for window order, front-most first. The variants keep the id of the window
// they were copied from, so the expected number tells which one was picked.
TEST(UpdateBannerLogicPick, KeyThenMainThenFrontMost) {
  UpdateWindowCandidate front = eligibleWindow(1), middle = eligibleWindow(2), back = eligibleWindow(3);
  UpdateWindowCandidate keyBehind = back;
  keyBehind.isKey = true;
  UpdateWindowCandidate mainBehind = middle;
  mainBehind.isMain = true;
  UpdateWindowCandidate ineligibleKey = front;
  ineligibleKey.isKey = true;
  ineligibleKey.isPanel = true;
  struct Case {
    const char* name;
    std::vector<UpdateWindowCandidate> windows;
    std::optional<std::int64_t> chosen;
  };
  // In the first row window 3 is last in the list but key, so it beats window 2, which is main,
  // and window 1, which is in front. An ineligible key window is passed over as if absent: main is
  // tried next, then the front-most eligible window.
  const Case cases[] = {
      {"key behind front and main", {front, mainBehind, keyBehind}, 3},
      {"main when no key", {front, mainBehind, back}, 2},
      {"main behind an ineligible key", {ineligibleKey, mainBehind, back}, 2},
      {"front-most otherwise", {front, middle, back}, 1},
      {"front-most eligible", {ineligibleKey, middle, back}, 2},
      {"none", {ineligibleKey}, std::nullopt},
      {"no windows", {}, std::nullopt},
  };
  for (const auto& test : cases) EXPECT_EQ(logic::pickWindow(test.windows), test.chosen) << test.name;
}

// A window without a title bar is still eligible, so the overlay placement is needed for it.
TEST(UpdateBannerLogic, PlacementFollowsTheTitleBar) {
  EXPECT_EQ(logic::placement(true), UpdateBannerPlacement::titlebarAccessory);
  EXPECT_EQ(logic::placement(false), UpdateBannerPlacement::overlay);
}

TEST(UpdateBannerLogic, ActionsByStageAndNotes) {
  struct Case {
    Stage stage;
    bool hasNotes;
    std::vector<Action> actions;
  };
  // The vectors are compared whole, so the order of the buttons is checked as well as their
  // presence. Notes only add whatsNew at the front, and the installing stage only drops skip; the
  // rest keep their order.
  const Case cases[] = {
      {Stage::notDownloaded, true, {Action::whatsNew, Action::skip, Action::later, Action::install}},
      {Stage::downloaded, true, {Action::whatsNew, Action::skip, Action::later, Action::install}},
      {Stage::notDownloaded, false, {Action::skip, Action::later, Action::install}},
      {Stage::downloaded, false, {Action::skip, Action::later, Action::install}},
      {Stage::installing, true, {Action::whatsNew, Action::later, Action::install}},
      {Stage::installing, false, {Action::later, Action::install}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(logic::actions(test.stage, test.hasNotes), test.actions)
        << static_cast<int>(test.stage) << " " << test.hasNotes;
  }
}

TEST(UpdateBannerLogic, BadgeIsTakenOnlyWhenFreeOrAlreadyOne) {
  using Label = std::optional<std::string>;
  // An empty set means the badge must be left alone; otherwise it holds the label to put there.
  struct Case {
    Label current;
    Label set;
  };
  // A missing label and an empty one both count as free. The match is on the whole label without
  // trimming, so " 1" and "11" belong to someone else and stay.
  const Case cases[] = {
      {std::nullopt, "1"}, {"", "1"}, {"1", "1"}, {"3", std::nullopt}, {" 1", std::nullopt}, {"11", std::nullopt},
  };
  for (const auto& test : cases)
    EXPECT_EQ(logic::badgeLabel(test.current, "1"), test.set) << test.current.value_or("none");
  // Canonically equivalent labels are equal: a decomposed é is the composed one.
  EXPECT_EQ(logic::badgeLabel("e\u0301", "\u00e9"), Label("\u00e9"));
  // Equivalence does not mean ignoring accents: a bare e is a different label, so it is not taken
  // over.
  EXPECT_EQ(logic::badgeLabel("e", "\u00e9"), std::nullopt);
}

TEST(UpdateBannerLogic, BadgeIsClearedOnlyWhenOursAndStillOne) {
  struct Case {
    std::optional<std::string> current;
    bool ours;
    bool clear;
  };
  // Both conditions are needed. A "1" we did not set stays, and so does a "3" that has replaced
  // ours. An empty or missing label leaves nothing to clear.
  const Case cases[] = {
      {"1", true, true}, {"1", false, false}, {"3", true, false}, {"", true, false}, {std::nullopt, true, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(logic::shouldClearBadge(test.current, test.ours, "1"), test.clear)
        << test.current.value_or("none") << " " << test.ours;
  }
  EXPECT_TRUE(logic::shouldClearBadge("e\u0301", true, "\u00e9"));
}

TEST(UpdateBannerLogicNotes, PlainTextAndHTMLExamples) {
  using Text = std::optional<std::string>;
  struct Case {
    Text description;
    Text format;
    std::string notes;
  };
  // Two rows show how the steps interact. In "5 < 6 and 7 > 3" the stretch from < to > counts as a
  // tag, and the two blanks left around it collapse to give "5 3". An unclosed script loses only
  // its opening tag, so its text remains.
  const Case cases[] = {
      {std::nullopt, std::nullopt, ""},
      {"", "html", ""},
      // Any format but html is plain text: trimmed of blanks and line ends, nothing else.
      {"\n\t <b>Bold</b> &amp;\u2028 ", "text", "<b>Bold</b> &amp;"},
      {"  <p>x</p>\r\n", "", "<p>x</p>"},
      {"a\r\n  b", "markdown", "a\r\n  b"},
      // No format, or html in any case, is converted.
      {"<ul><li>One</li><li>Two</li></ul>", std::nullopt, "\u2022 One\n\u2022 Two"},
      {"<ul><li>One</li><li>Two</li></ul>", "HTML", "\u2022 One\n\u2022 Two"},
      {"<p>A</p><p>B</p>", std::nullopt, "A\nB"},
      {"<script>x()</script>Hi", std::nullopt, "Hi"},
      {"<STYLE type=\"text/css\">p{}\n</style>Hi<Script>a</SCRIPT>!", "Html", "Hi!"},
      {"<script>never closed Hi", std::nullopt, "never closed Hi"},
      {"<![CDATA[<b>Bold</b>]]>", std::nullopt, "Bold"},
      {"Fixed &amp;lt; bug &#8212; faster", std::nullopt, "Fixed &lt; bug \u2014 faster"},
      {"&#x41; &#65;", std::nullopt, "A A"},
      {"&#xD800; &#1F;", std::nullopt, "&#xD800; &#1F;"},
      {"a&nbsp;&nbsp; b", std::nullopt, "a b"},
      {"a\t\u00a0 \u00a0b", std::nullopt, "a b"},
      {"<div>\n  <br/> \n<p></p>\t</div>", std::nullopt, ""},
      {"One<br>Two<BR />Three<h2>Four</h2>", std::nullopt, "One\nTwo\nThree\nFour"},
      // A carriage return is neither collapsed nor trimmed; a line of one stays.
      {"A\r\n\r\nB", std::nullopt, "A\r\n\r\nB"},
      {"\u2003 wide spaces \u3000", std::nullopt, "wide spaces"},
      {"5 < 6 and 7 > 3", std::nullopt, "5 3"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(logic::plainNotes(test.description, test.format), test.notes)
        << test.description.value_or("none") << " / " << test.format.value_or("none");
  }
}

TEST(UpdateBannerLogicNotes, CharacterReferences) {
  struct Case {
    std::string text;
    std::string decoded;
  };
  // Names are matched by exact case and the hex marker must be a small x. References that are
  // malformed, lack the semicolon, name a surrogate or exceed U+10FFFF stay as written. The values
  // around 4294967296 catch 32-bit overflow: that number would wrap to 0, which is itself
  // accepted. Decoding is a single pass, so "&amp;#38;" becomes "&#38;" and not "&". The NUL row
  // gives its length because a plain literal would end at the zero byte.
  const Case cases[] = {
      {"&quot;&apos;&#39;&lt;&gt;", "\"''<>"},
      {"&nbsp;&ndash;&mdash;&hellip;", " \u2013\u2014\u2026"},
      {"&rsquo;&lsquo;&rdquo;&ldquo;", "\u2019\u2018\u201d\u201c"},
      {"&QUOT; &Lt;", "&QUOT; &Lt;"},
      {"&#x41;&#65;&#x1F600;&#0000065;", "AA\U0001F600A"},
      {"&#X41;", "&#X41;"},
      {"&#x;&#;&#65", "&#x;&#;&#65"},
      {"&#1F; &#xD800; &#xDFFF; &#x110000;", "&#1F; &#xD800; &#xDFFF; &#x110000;"},
      {"&#x10FFFF;&#xD7FF;", "\U0010FFFF\uD7FF"},
      {"&#4294967295; &#4294967296; &#x100000000;", "&#4294967295; &#4294967296; &#x100000000;"},
      {"&amp;#38; &amp;lt; &amp;amp;", "&#38; &lt; &amp;"},
      {"&&#65;&&#x42;;", "&A&B;"},
      {std::string("a&#0;b"), std::string("a\0b", 3)},
  };
  for (const auto& test : cases) EXPECT_EQ(logic::decodeEntities(test.text), test.decoded) << test.text;
  // U+0000 goes through to the popover too: the notes are never passed through C strings.
  EXPECT_EQ(logic::plainNotes("<p>a&#0;b</p>", std::nullopt), std::string("a\0b", 3));
}

// The Part's steps as written, every pattern run by ICU: the reference for the linear scan and
// for running the tag patterns only through the last '>'.
std::string referenceNotes(const std::string& description) {
  // The order matters. CDATA markers go first, so their content is treated as markup. Script and
  // style blocks must go before the general tag pattern, which would strip their tags and leave
  // the code as text. The list, break and block tags must become line breaks before that last
  // pattern deletes them. The \1 makes a block end only at a closing tag of the kind that opened
  // it.
  const char* steps[][2] = {
      {R"((?i)<!\[CDATA\[|\]\]>)", ""},
      {R"((?is)<(script|style)[^>]*>.*?</\1>)", ""},
      {R"((?i)<li[^>]*>)", "\n\u2022 "},
      {R"((?i)<br\s*/?>)", "\n"},
      {R"((?i)</(p|li|ul|ol|h[1-6]|div)>)", "\n"},
      {R"((?i)<(p|h[1-6]|div)[^>]*>)", "\n"},
      {R"(<[^>]+>)", ""},
  };
  auto replaceAll = [](const icu::UnicodeString& text, const char* pattern, const char* with) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), 0, status);
    // The matcher refers to this string instead of copying it, so the text must stay alive and
    // unchanged until replaceAll returns.
    matcher.reset(text);
    icu::UnicodeString out = matcher.replaceAll(icu::UnicodeString::fromUTF8(with), status);
    // EXPECT and not ASSERT, because the lambda returns a value and a fatal assertion can only
    // return from a void function.
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
  };
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(description);
  for (const auto& step : steps) text = replaceAll(text, step[0], step[1]);
  std::string decoded;
  text.toUTF8String(decoded);
  // Decoding follows tag removal, so an escaped "&lt;b&gt;" ends up as visible text and is not
  // stripped as a tag. The reference takes decodeEntities as given; its own results are pinned by
  // the CharacterReferences test.
  decoded = logic::decodeEntities(decoded);
  std::string joined;
  std::size_t start = 0;
  // With <=, empty text still yields one empty line, and the loop ends because start moves past
  // the size. For "a\nb", of size 3, the lines span 0 to 1 and 2 to 3, then start is 4.
  while (start <= decoded.size()) {
    std::size_t end = std::min(decoded.find('\n', start), decoded.size());
    icu::UnicodeString line = icu::UnicodeString::fromUTF8(decoded.substr(start, end - start));
    std::string collapsed;
    replaceAll(line, R"([ \t\u00A0]+)", " ").toUTF8String(collapsed);
    std::string trimmed(vx::text::trim(collapsed));
    // Lines left empty after trimming are dropped, and the break is put only between kept lines,
    // so the result has no leading or trailing one.
    if (!trimmed.empty()) joined += (joined.empty() ? "" : "\n") + trimmed;
    start = end + 1;
  }
  return joined;
}

TEST(UpdateBannerLogicNotes, FindsTheSameMatchesAsThePatternsAsWritten) {
  // Hand-picked edges of the patterns. In "<script>a</style>b</script>c" the style tag does not
  // close the script, leaving "c". In the quoted attribute case the opening tag already ends at
  // the > inside the quotes. In "<<b>b>" the tag match starts at the first <, leaving "b>".
  const std::vector<std::string> tricky = {
      "<script>a</script>b<style>c</style>d",
      "<SCRIPT >a</script >b</SCRIPT>c",
      "<script>a</style>b</script>c",
      "<style>a<script>b</script>c</style>d",
      "<scripts>a</scripts>b</script>c",
      "<scriptstyle>a</style>b</script>c",
      "<script a=\"1>2\">x</script>y",
      "<script>a</script",
      "<script<script>a</script>b",
      "<\u017Fcript>a</SCRIPT>b",  // long s folds to s
      "<\uFB06yle>a</style>b",     // the st ligature folds to st
      "<style>a</\uFB06yle>b",
      "<sc\uFB06yle>a</style>b",
      "<script>a</scrip\u0307t>b",
      "\U0001F600<script>\U0001F600</script>\U0001F600",
      "<li<li<p<div>x",
      "<<b>b>",
      "a < b > c <",
  };
  for (const auto& text : tricky) EXPECT_EQ(logic::plainNotes(text, std::nullopt), referenceNotes(text)) << text;

  // Many fragments are deliberately incomplete, so joining them at random yields nested,
  // overlapping and unclosed tags as well as proper ones.
  const std::vector<std::string> tokens = {
      "<script", "<SCRIPT", "<\u017Fcript", "<style", "<\uFB06yle", ">",     "</script>", "</STYLE>", "</\u017Fcript>",
      "</style", "</",      "<li",          "<p",     "<",          "x",     " ",         "\n",       "\r",
      "\t",      "\u00A0",  "&amp;",        "&#65;",  "</p>",       "<br/>", "<![CDATA[", "]]>",      "<h3 id=a>",
      "<div",    "&lt;",    "a=\"",
  };
  // The fixed seed makes each run try the same texts. The engine's output is set by the standard,
  // and taking remainders avoids the distribution classes, whose results may differ between
  // libraries.
  std::mt19937 random(23);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // From 0 to 23 fragments, so empty text is among the possible inputs.
    int count = static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) text += tokens[random() % tokens.size()];
    // Fatal, so the run stops at the first mismatch and prints the text that caused it, ready to
    // be added to the list above.
    ASSERT_EQ(logic::plainNotes(text, std::nullopt), referenceNotes(text)) << text;
  }
}

}  // namespace
}  // namespace updatebanner
