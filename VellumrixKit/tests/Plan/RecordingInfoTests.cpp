#include <gtest/gtest.h>

#include "VellumrixKit/Plan/RecordingInfo.h"
#include "support/PlanBytes.h"

namespace vx {
namespace {

using namespace vx::testing;

const std::string headerGUID =
    bytesOf({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const std::string filePropertiesGUID =
    bytesOf({0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const std::string contentDescriptionGUID =
    bytesOf({0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const std::string extendedGUID =
    bytesOf({0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50});
const std::string encryptionGUID =
    bytesOf({0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11, 0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E});

std::string object(const std::string& guid, const std::string& payload) {
  return guid + le64(24 + payload.size()) + payload;
}

std::string asf(const std::vector<std::string>& objects) {
  std::string body;
  for (const auto& o : objects) body += o;
  return headerGUID + le64(30 + body.size()) + le32(static_cast<std::uint32_t>(objects.size())) + bytesOf({1, 2}) +
         body;
}

std::string fileProperties(std::uint64_t playTime100ns, std::uint64_t prerollMs) {
  std::string payload(40, '\0');
  payload += le64(playTime100ns) + le64(0) + le64(prerollMs) + std::string(16, '\0');
  return object(filePropertiesGUID, payload);
}

std::string contentDescription(const std::vector<std::string>& texts, std::vector<int> lengths = {}) {
  std::string payload;
  for (std::size_t i = 0; i < 5; ++i) {
    std::size_t length =
        i < lengths.size() ? static_cast<std::size_t>(lengths[i]) : (i < texts.size() ? texts[i].size() : 0);
    payload += le16(static_cast<std::uint16_t>(length));
  }
  for (const auto& t : texts) payload += t;
  return object(contentDescriptionGUID, payload);
}

std::string text(std::u16string_view s) { return utf16le(s) + le16(0); }

struct Descriptor {
  std::u16string name;
  int type;
  std::string value;
};

std::string extended(const std::vector<Descriptor>& descriptors) {
  std::string payload = le16(static_cast<std::uint16_t>(descriptors.size()));
  for (const auto& d : descriptors) {
    std::string name = text(d.name);
    payload += le16(static_cast<std::uint16_t>(name.size())) + name + le16(static_cast<std::uint16_t>(d.type)) +
               le16(static_cast<std::uint16_t>(d.value.size())) + d.value;
  }
  return object(extendedGUID, payload);
}

TEST(RecordingInfo, ReadsTheDetailsOfARecording) {
  auto info = RecordingInfo::fromASF(asf({
      fileProperties(36'000'000'000, 3000),
      contentDescription({text(u"Old title"), text(u"Author"), text(u""), text(u"The plot"), text(u"")}),
      extended({{u"Title", 0, text(u"  Nature Hour \r\n")},
                {u"WM/SubTitle", 0, text(u"The Fens")},
                {u"WM/MediaStationCallSign", 0, text(u"BBC1")},
                {u"WM/MediaStationName", 0, text(u"BBC One")},
                {u"WM/MediaOriginalBroadcastDateTime", 0, text(u"2005-03-01T20:00:00Z")},
                {u"WM/MediaIsProtected", 2, le32(0)}}),
  }));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Nature Hour");
  EXPECT_EQ(info->episode, "The Fens");
  EXPECT_EQ(info->summary, "The plot");
  EXPECT_EQ(info->channel, "BBC One");
  EXPECT_EQ(info->broadcast, "2005-03-01T20:00:00Z");
  EXPECT_EQ(info->duration, 3597.0);
  EXPECT_FALSE(info->copyProtected);
  EXPECT_FALSE(info->isEmpty());
}

TEST(RecordingInfo, NeedsAnASFHeader) {
  EXPECT_EQ(RecordingInfo::fromASF(asf({}).substr(0, 29)), std::nullopt);
  EXPECT_EQ(RecordingInfo::fromASF(std::string(64, '\0')), std::nullopt);
  auto bare = RecordingInfo::fromASF(asf({}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, RecordingInfo());
  EXPECT_TRUE(bare->isEmpty());
}

TEST(RecordingInfo, DurationFollowsPlayTimeAndPreroll) {
  EXPECT_EQ(RecordingInfo::fromASF(asf({fileProperties(0, 0)}))->duration, std::nullopt);
  EXPECT_EQ(RecordingInfo::fromASF(asf({fileProperties(10'000'000, 5000)}))->duration, 0.0);
  EXPECT_EQ(RecordingInfo::fromASF(asf({fileProperties(15'000'000, 500)}))->duration, 1.0);
  // Too short an object is read past.
  std::string shortObject = object(filePropertiesGUID, std::string(40, '\0') + le64(10'000'000));
  EXPECT_EQ(RecordingInfo::fromASF(asf({shortObject}))->duration, std::nullopt);
}

TEST(RecordingInfo, ContentDescriptionGivesWayToTheExtendedOne) {
  std::string description = contentDescription({text(u"Plain title"), text(u""), text(u""), text(u"Plain plot")});
  std::string extendedTitle =
      extended({{u"Title", 0, text(u"Extended title")}, {u"WM/SubTitleDescription", 0, text(u"Extended plot")}});
  for (const auto& objects : {std::vector{description, extendedTitle}, std::vector{extendedTitle, description}}) {
    auto info = RecordingInfo::fromASF(asf(objects));
    EXPECT_EQ(info->title, "Extended title");
    EXPECT_EQ(info->summary, "Extended plot");
  }
  auto plain = RecordingInfo::fromASF(asf({description}));
  EXPECT_EQ(plain->title, "Plain title");
  EXPECT_EQ(plain->summary, "Plain plot");

  // A title length that runs past the object's end gives no texts at all.
  auto overlong = RecordingInfo::fromASF(asf({contentDescription({text(u"T")}, {400})}));
  EXPECT_EQ(overlong->title, std::nullopt);
  // A blank title is absent; the description still reads.
  auto blank = RecordingInfo::fromASF(asf({contentDescription({text(u" \t"), "", "", text(u"Plot")})}));
  EXPECT_EQ(blank->title, std::nullopt);
  EXPECT_EQ(blank->summary, "Plot");
}

TEST(RecordingInfo, ExtendedDescriptorsByNameAndType) {
  auto read = [](std::vector<Descriptor> d) { return *RecordingInfo::fromASF(asf({extended(d)})); };
  EXPECT_EQ(read({{u"WM/MediaStationCallSign", 0, text(u"ABC")}, {u"WM/MediaStationName", 0, text(u"")}}).channel,
            "ABC");
  EXPECT_EQ(read({{u"WM/SubTitle", 0, text(u"Ep")}, {u"WM/SubTitle", 3, le32(1)}}).episode, std::nullopt);
  EXPECT_EQ(read({{u"WM/MediaOriginalBroadcastDateTime", 0, text(u"x")},
                  {u"WM/MediaOriginalBroadcastDateTime", 0, text(u"\0")}})
                .broadcast,
            std::nullopt);
  EXPECT_TRUE(read({{u"WM/MediaIsProtected", 2, le32(1)}}).copyProtected);
  EXPECT_TRUE(read({{u"WM/WMRVContentProtected", 4, le64(1ULL << 40)}}).copyProtected);
  EXPECT_TRUE(read({{u"WM/WMRVContentProtected", 5, le16(2)}}).copyProtected);
  EXPECT_FALSE(read({{u"WM/MediaIsProtected", 0, text(u"1")}}).copyProtected);
  EXPECT_FALSE(read({{u"WM/MediaIsProtected", 4, le32(1)}}).copyProtected);  // too few bytes for its type
  EXPECT_FALSE(read({{u"wm/mediaisprotected", 2, le32(1)}}).copyProtected);
  EXPECT_TRUE(RecordingInfo::fromASF(asf({object(encryptionGUID, "")}))->copyProtected);
}

TEST(RecordingInfo, StopsAtSizesThatRunPastTheirBounds) {
  std::string good = extended({{u"Title", 0, text(u"Kept")}});
  // A descriptor whose value runs past the object: the earlier descriptors stay.
  std::string truncatedDescriptor = extended({{u"WM/SubTitle", 0, text(u"Kept too")}, {u"Title", 0, text(u"Lost")}});
  truncatedDescriptor.resize(truncatedDescriptor.size() - 2);
  std::string fixedSize =
      truncatedDescriptor.substr(0, 16) + le64(truncatedDescriptor.size()) + truncatedDescriptor.substr(24);
  auto partial = RecordingInfo::fromASF(asf({fixedSize}));
  EXPECT_EQ(partial->episode, "Kept too");
  EXPECT_EQ(partial->title, std::nullopt);

  // An object whose size is below 24 or past the header ends the walk.
  std::string tiny = filePropertiesGUID + le64(10);
  EXPECT_EQ(RecordingInfo::fromASF(asf({good, tiny, fileProperties(10'000'000, 0)}))->duration, std::nullopt);
  std::string huge = filePropertiesGUID + le64(~0ULL);
  auto hugeInfo = RecordingInfo::fromASF(asf({good, huge}));
  EXPECT_EQ(hugeInfo->title, "Kept");

  // Objects beyond the header object's own size are not read.
  std::string file = asf({good});
  file += fileProperties(10'000'000, 0);
  EXPECT_EQ(RecordingInfo::fromASF(file)->duration, std::nullopt);
  // Nor beyond the bytes given, whatever the header claims.
  std::string claimsMore = headerGUID + le64(1 << 20) + le32(1) + bytesOf({1, 2}) + good;
  EXPECT_EQ(RecordingInfo::fromASF(claimsMore)->title, "Kept");
  EXPECT_EQ(RecordingInfo::fromASF(claimsMore.substr(0, claimsMore.size() - 1))->title, std::nullopt);
}

}  // namespace
}  // namespace vx
