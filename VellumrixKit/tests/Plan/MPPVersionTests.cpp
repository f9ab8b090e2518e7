/*
 * Checks how the version of an MPP plan is told from the raw bytes of its compound file. `entry`
 * builds one 128-byte directory slot and `compoundFile` sets slots behind the signature, so a test
 * can change a single name, length or type. detectMPPVersion looks through the slots for storages
 * with known names and answers with the newest version it finds, or with nothing.
 */
#include <gtest/gtest.h>

#include "VellumrixKit/Plan/MPPVersion.h"
#include "support/PlanBytes.h"

namespace vx {
namespace {

using namespace vx::testing;

const std::string signature = bytesOf({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});

// A directory entry of the compound file: name, its stored length with terminator, object type.
std::string entry(std::u16string_view name, int type = 1, int storedLength = -1) {
  std::string e = utf16le(name);
  // The name field takes 64 bytes, so the length lands at offset 64 and the type at 66. The last
  // resize fills the slot to 128.
  e.resize(64, '\0');
  // A negative storedLength asks for the matching length: "   114" has six characters and stores 2
  // × 6 + 2 = 14.
  e += le16(static_cast<std::uint16_t>(storedLength >= 0 ? storedLength : 2 * name.size() + 2));
  e += bytesOf({type});
  e.resize(128, '\0');
  return e;
}

std::string compoundFile(const std::vector<std::string>& entries, std::size_t firstEntry = 512) {
  std::string file = signature;
  file.resize(firstEntry, '\0');
  for (const auto& e : entries) file += e;
  if (file.size() < 640) file.resize(640, '\0');
  return file;
}

TEST(MPPVersion, FindsTheVersionStorageAmongTheDirectoryEntries) {
  EXPECT_EQ(detectMPPVersion(compoundFile({entry(u"Root Entry", 5), entry(u"   114")})), MPPVersion::mpp14);
  EXPECT_EQ(detectMPPVersion(compoundFile({entry(u"   18")})), MPPVersion::mpp8);
  EXPECT_EQ(detectMPPVersion(compoundFile({entry(u"x"), entry(u"y"), entry(u"   112"), entry(u"   19")})),
            MPPVersion::mpp12);
  EXPECT_EQ(detectMPPVersion(compoundFile({entry(u"   19", 2)})), std::nullopt);           // a stream, not a storage
  EXPECT_EQ(detectMPPVersion(compoundFile({entry(u"   115")})), std::nullopt);             // no such version
  EXPECT_EQ(detectMPPVersion(compoundFile({entry(u"   114", 1, 14 + 2)})), std::nullopt);  // length off by one char
  EXPECT_EQ(detectMPPVersion(compoundFile({entry(u"   114", 1, 66)})), std::nullopt);      // length above 64
  EXPECT_EQ(detectMPPVersion(compoundFile({entry(u"   114", 1, 3)})), std::nullopt);
  std::string wrongSignature = compoundFile({entry(u"   114")});
  // Only the last of the eight signature bytes changes, and that is enough for a refusal.
  wrongSignature[7] = 0;
  EXPECT_EQ(detectMPPVersion(wrongSignature), std::nullopt);
}

TEST(MPPVersion, ProjectNinetyEightAndUpgradedPlans) {
  struct Case {
    std::vector<std::u16string> storages;
    std::optional<MPPVersion> version;
  };
  // A name has to match whole, spaces included. "   1" stands for Project 98 as "   18" does, but
  // "   10" and "   1 " match nothing.
  for (const auto& c : std::vector<Case>{
           {{u"Root Entry", u"   1"}, MPPVersion::mpp8},
           {{u"   19"}, MPPVersion::mpp9},
           {{u"   10"}, std::nullopt},
           {{u"   1 "}, std::nullopt},
           {{u"  1"}, std::nullopt},
           // Saved again by later versions: the old storage comes first, the newest counts.
           {{u"   19", u"   112"}, MPPVersion::mpp12},
           {{u"   1", u"   19"}, MPPVersion::mpp9},
           {{u"   114", u"   1", u"   112"}, MPPVersion::mpp14},
           {{u"   112", u"x", u"   19"}, MPPVersion::mpp12},
       }) {
    std::vector<std::string> entries;
    for (const auto& name : c.storages) entries.push_back(entry(name));
    EXPECT_EQ(detectMPPVersion(compoundFile(entries)), c.version) << c.storages.size();
  }
  // The raw value of Project 98 stays that of its key.
  EXPECT_EQ(rawValue(MPPVersion::mpp8), "   18");
  // Detection knows "   1" as a storage name, but it is no raw value.
  EXPECT_EQ(mppVersionFromRawValue("   1"), std::nullopt);
}

TEST(MPPVersion, StaysWithinTheBytesAndTheFirst32MiB) {
  std::string file = compoundFile({entry(u"   114")});
  // One entry makes a file of 512 + 128 = 640 bytes, so at 639 its only slot is incomplete.
  EXPECT_EQ(detectMPPVersion(file.substr(0, 639)), std::nullopt);
  // A last slot that does not fit wholly is not examined.
  std::string partial = compoundFile({entry(u"x"), entry(u"   19")});
  EXPECT_EQ(detectMPPVersion(partial.substr(0, partial.size() - 1)), std::nullopt);

  constexpr std::size_t limit = 32 * 1024 * 1024;
  std::string beyond = signature;
  // This slot starts exactly at the limit and is not read. The one below starts 128 bytes earlier
  // and ends on the limit, and the empty slots before it do not stop the search.
  beyond.resize(limit, '\0');
  beyond += entry(u"   114");
  EXPECT_EQ(detectMPPVersion(beyond), std::nullopt);
  std::string inside = signature;
  inside.resize(limit - 128, '\0');
  inside += entry(u"   114");
  EXPECT_EQ(detectMPPVersion(inside), MPPVersion::mpp14);
}

TEST(MPPVersion, RawValuesAndTitles) {
  EXPECT_EQ(rawValue(MPPVersion::mpp14), "   114");
  EXPECT_EQ(mppVersionFromRawValue("   19"), MPPVersion::mpp9);
  EXPECT_EQ(mppVersionFromRawValue("19"), std::nullopt);
  EXPECT_EQ(title(MPPVersion::mpp8), "Project 98");
  EXPECT_EQ(title(MPPVersion::mpp9), "Project 2000–2003");
  EXPECT_EQ(title(MPPVersion::mpp12), "Project 2007");
  EXPECT_EQ(title(MPPVersion::mpp14), "Project 2010 or later");
}

}  // namespace
}  // namespace vx
