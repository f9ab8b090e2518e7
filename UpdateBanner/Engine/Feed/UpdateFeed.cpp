/*
 * Reads the feed through expat's callbacks and picks the item to offer. The reader tells channel,
 * item and field apart by element depth, gathers a field's text in one buffer and fills a draft
 * item, which is kept or dropped when its element ends. Refusals met inside a callback are stored
 * and thrown only after the parse call has returned. Choosing an offer is a separate step over the
 * finished list.
 */
#include "UpdateBanner/Engine/Feed/UpdateFeed.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include "TextKit/Text.h"
#include "UpdateBanner/Engine/Feed/UpdateVersion.h"

namespace updateengine {
namespace {

// Expat joins a namespaced name as "uri|local".
constexpr char namespaceSeparator = '|';

enum class Field : std::uint8_t {
  none,
  version,
  displayVersion,
  description,
  link,
  releaseNotesLink,
  fullReleaseNotesLink,
  critical,
  informationOnly,
};
// Counts every Field value, none included, because the value is used as an index into `seen`. A
// new field has to raise it.
constexpr std::size_t fieldCount = 9;

struct FieldName {
  std::string_view name;
  Field field;
};

// RSS's own names have no namespace; the update's names are in ours.
const std::array<FieldName, 8> fieldNames = {{
    {"description", Field::description},
    {"link", Field::link},
    {"urn:vellumrix:update:1|version", Field::version},
    {"urn:vellumrix:update:1|displayVersion", Field::displayVersion},
    {"urn:vellumrix:update:1|releaseNotesLink", Field::releaseNotesLink},
    {"urn:vellumrix:update:1|fullReleaseNotesLink", Field::fullReleaseNotesLink},
    {"urn:vellumrix:update:1|critical", Field::critical},
    {"urn:vellumrix:update:1|informationOnly", Field::informationOnly},
}};

Field fieldNamed(std::string_view name) {
  for (const auto& entry : fieldNames) {
    if (entry.name == name) return entry.field;
  }
  return Field::none;
}

// The most text a field keeps; a longer one is refused whole.
std::size_t textBound(Field field) {
  // The two flags fall to the default: with a bound of 0 any text in them counts as overflow,
  // which endField doesn't look at for flags.
  switch (field) {
    case Field::description: return maximumDescriptionBytes;
    case Field::version:
    case Field::displayVersion: return maximumVersionBytes;
    case Field::link:
    case Field::releaseNotesLink:
    case Field::fullReleaseNotesLink: return maximumLinkBytes;
    default: return 0;
  }
}

// C0 controls, DEL and the C1 controls (U+0080–U+009F, C2 80–C2 9F in UTF-8).
bool hasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // U+0085 is C2 85 and is caught; U+00A0 is C2 A0 and passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
  }
  return false;
}

// Only the text is folded, and only its ASCII letters, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char c) {
           return p == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
         });
}

struct ItemDraft {
  UpdateItem item;
  bool hasVersion = false;
  std::array<bool, fieldCount> seen{};
};

// Holds the state between expat's callbacks. The root has depth 1, the channel 2, an item 3 and
// its fields 4. `item_` is set only while an item is open, and `field_` differs from none only
// while one of its known fields is.
class FeedReader {
 public:
  explicit FeedReader(XML_Parser parser) : parser_(parser) {}

  void elementStart(std::string_view name, const XML_Char** attributes) {
    if (++depth_ > maximumFeedDepth) return stop(UpdateFeedError::Kind::tooDeep, "the feed nests too deeply");
    if (depth_ == 1 && name != "rss") return stop(UpdateFeedError::Kind::notAFeed, "the feed is not RSS");
    if (depth_ == 2 && name == "channel") inChannel_ = true;
    if (depth_ == 3 && inChannel_ && name == "item") return startItem();
    if (depth_ == 4 && item_) startField(fieldNamed(name), attributes);
  }

  void elementEnd() {
    // These tests run before the depth falls, so it is still that of the closing element. Elements
    // nested inside a field don't end it, and their text joins the field's.
    if (depth_ == 4 && field_ != Field::none) endField();
    if (depth_ == 3 && item_) endItem();
    if (depth_ == 2) inChannel_ = false;
    --depth_;
  }

  void characters(std::string_view text) {
    if (field_ == Field::none || overflow_) return;
    // Expat may deliver one text in several calls, so the bound is tested against the sum. Once
    // exceeded, the flag stays set until the next field starts, and the later pieces are dropped
    // too.
    if (text_.size() + text.size() > textBound(field_)) {
      overflow_ = true;
      text_.clear();
      return;
    }
    text_.append(text);
  }

  void doctype() { stop(UpdateFeedError::Kind::doctype, "the feed declares a document type"); }

  std::optional<UpdateFeedError> refusal;
  std::vector<UpdateItem> items;

 private:
  void stop(UpdateFeedError::Kind kind, const std::string& detail) {
    // Expat may still make a callback after a stop, such as the end of an empty element, so the
    // first refusal is the one kept.
    if (!refusal) refusal.emplace(kind, detail);
    XML_StopParser(parser_, XML_FALSE);
  }

  void startItem() {
    // Counts items that are later left out as well; the 501st stops the parse.
    if (++itemCount_ > maximumFeedItems)
      return stop(UpdateFeedError::Kind::tooManyItems, "the feed has too many items");
    item_.emplace();
  }

  // The first of each field counts; a repeated one is ignored.
  void startField(Field field, const XML_Char** attributes) {
    if (field == Field::none || item_->seen[static_cast<std::size_t>(field)]) return;
    // Marked at the start, so a first version that proves invalid is not replaced by a later one.
    item_->seen[static_cast<std::size_t>(field)] = true;
    field_ = field;
    text_.clear();
    overflow_ = false;
    if (field != Field::description) return;
    // Expat passes names and values in turn, closed by a null pointer.
    for (auto attribute = attributes; *attribute != nullptr; attribute += 2) {
      if (std::string_view(attribute[0]) == "format") item_->item.descriptionFormat = attribute[1];
    }
  }

  void endField() {
    UpdateItem& item = item_->item;
    // A view into `text_`, which must stay unchanged until the cases below have copied what they
    // need.
    const std::string_view trimmed = vx::text::trimWhitespaceAndNewlines(text_);
    const auto link = [&]() -> std::optional<std::string> {
      if (overflow_ || !isWebLink(trimmed)) return std::nullopt;
      return std::string(trimmed);
    };
    switch (field_) {
      case Field::version:
        item_->hasVersion = !overflow_ && isUpdateVersion(trimmed);
        if (item_->hasVersion) item.version = trimmed;
        break;
      case Field::displayVersion:
        if (!overflow_ && !trimmed.empty() && !hasControlCharacter(trimmed)) item.displayVersion = trimmed;
        break;
      case Field::description:
        // The description keeps its outer blanks, unlike the other texts.
        if (!overflow_) item.description = std::move(text_);
        break;
      case Field::link: item.downloadPage = link(); break;
      case Field::releaseNotesLink: item.releaseNotesLink = link(); break;
      case Field::fullReleaseNotesLink: item.fullReleaseNotesLink = link(); break;
      // The element's presence sets the flag; its text is not read.
      case Field::critical: item.critical = true; break;
      case Field::informationOnly: item.informationOnly = true; break;
      case Field::none: break;
    }
    field_ = Field::none;
    text_.clear();
  }

  void endItem() {
    UpdateItem& item = item_->item;
    if (item_->hasVersion && (item.downloadPage || item.informationOnly)) {
      if (item.displayVersion.empty()) item.displayVersion = item.version;
      items.push_back(std::move(item));
    }
    item_.reset();
  }

  XML_Parser parser_;
  std::size_t depth_ = 0;
  std::size_t itemCount_ = 0;
  bool inChannel_ = false;
  std::optional<ItemDraft> item_;
  Field field_ = Field::none;
  std::string text_;
  bool overflow_ = false;
};

// `data` is the pointer given along with this handler, not the parser's user data, so it leads to
// the bool and not to the reader.
int refuseUnknownEncoding(void* data, const XML_Char*, XML_Encoding*) {
  *static_cast<bool*>(data) = true;
  return XML_STATUS_ERROR;
}

void installHandlers(XML_Parser p, FeedReader& reader, bool& unknownEncoding) {
  XML_SetUserData(p, &reader);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetUnknownEncodingHandler(p, refuseUnknownEncoding, &unknownEncoding);
  // Expat calls this before it reads the internal subset, so parsing stops ahead of any entity
  // declaration.
  XML_SetStartDoctypeDeclHandler(p, [](void* r, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<FeedReader*>(r)->doctype();
  });
  XML_SetElementHandler(
      p,
      [](void* r, const XML_Char* name, const XML_Char** attributes) {
        static_cast<FeedReader*>(r)->elementStart(name, attributes);
      },
      [](void* r, const XML_Char*) { static_cast<FeedReader*>(r)->elementEnd(); });
  XML_SetCharacterDataHandler(p, [](void* r, const XML_Char* s, int length) {
    static_cast<FeedReader*>(r)->characters(std::string_view(s, static_cast<std::size_t>(length)));
  });
}

}  // namespace

std::vector<UpdateItem> parseUpdateFeed(std::string_view bytes) {
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
      XML_ParserCreateNS(nullptr, namespaceSeparator), &XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  XML_Parser p = parser.get();
  FeedReader reader(p);
  bool unknownEncoding = false;
  installHandlers(p, reader, unknownEncoding);

  XML_Status status = XML_STATUS_OK;
  // Expat takes the length as an int, so larger input goes in pieces and only the last is marked
  // final. An empty feed still gets one final call, which expat reports as an error.
  do {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), INT_MAX);
    const bool last = piece == bytes.size();
    status = XML_Parse(p, bytes.data(), static_cast<int>(piece), last ? XML_TRUE : XML_FALSE);
    bytes.remove_prefix(piece);
  } while (status == XML_STATUS_OK && !bytes.empty());

  // Stopping the parser also makes XML_Parse fail, so the specific reasons come before the general
  // malformed error.
  if (reader.refusal) throw *reader.refusal;
  if (unknownEncoding) throw UpdateFeedError(UpdateFeedError::Kind::unknownEncoding, "the feed's encoding is unknown");
  if (status != XML_STATUS_OK) {
    throw UpdateFeedError(
        UpdateFeedError::Kind::malformed,
        std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " + std::to_string(XML_GetCurrentLineNumber(p)));
  }
  return std::move(reader.items);
}

bool isWebLink(std::string_view link) {
  if (link.empty() || link.size() > maximumLinkBytes) return false;
  if (std::any_of(link.begin(), link.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }) ||
      hasControlCharacter(link)) {
    return false;
  }
  std::string_view rest;
  if (startsWithNoCase(link, "https://")) {
    rest = link.substr(8);
  } else if (startsWithNoCase(link, "http://")) {
    rest = link.substr(7);
  } else {
    return false;
  }
  // A backslash ends the authority as well, because browsers read it as a slash in web addresses.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return false;
  // A bracketed IPv6 host ends at its bracket (an unclosed one leaves no host); another at its port.
  const std::size_t hostEnd = authority.front() == '[' ? authority.find(']') + 1 : authority.find(':');
  return !authority.substr(0, hostEnd).empty();
}

std::optional<UpdateItem> chooseOffer(const std::vector<UpdateItem>& items, std::string_view runningVersion,
                                      const std::optional<std::string>& skippedVersion) {
  const UpdateItem* newest = nullptr;
  for (const auto& item : items) {
    if (compareVersions(item.version, runningVersion) <= 0) continue;
    // Strictly greater, so of two equal versions the first in the feed stays.
    if (newest == nullptr || compareVersions(item.version, newest->version) > 0) newest = &item;
  }
  if (newest == nullptr) return std::nullopt;
  // Only the newest is held against the skipped version. With 1.2 and 1.3 in the feed and 1.3
  // skipped, 1.2 is not offered in its place; once 1.4 appears it is.
  if (skippedVersion && compareVersions(newest->version, *skippedVersion) == 0) return std::nullopt;
  return *newest;
}

}  // namespace updateengine
