/*
 * Turns the raw bytes of a table into settled facts: the constructor parses the header, then
 * repairs or confirms record length, record count, code page, memo and columns, adding a note for
 * what it worked around. Each step reads what earlier ones left in header_, recordCount_ and
 * codePage_, so their order matters. After that the object is only read: the record lists and
 * deleted counts are worked out from the flag byte that opens each record.
 */
#include "VellumrixKit/DBF/DBFTable.h"

#include <algorithm>

#include "VellumrixKit/DBF/ByteOrder.h"
#include "VellumrixKit/DBF/DBFError.h"
#include "VellumrixKit/DBF/FileReading.h"
#include "VellumrixKit/Table/CodePage.h"
#include "VellumrixKit/Table/LargePages.h"

namespace vx {
namespace {

// Sampling for the code page guess stops at whichever limit comes first, so opening a huge table
// stays quick.
constexpr std::int64_t guessRecordLimit = 2000;
constexpr std::size_t guessSampleLimit = 64'000;

bool isFlagByte(char c) { return c == ' ' || c == '*'; }

// A long row list is first touched in large pages: these lists take 8 bytes a record.
void sizeRows(RowList& rows, std::int64_t count) {
  const auto size = static_cast<std::size_t>(count);
  // Reserving obtains the memory without creating elements, so the advice arrives before the pages
  // are filled; resizing within that capacity keeps the address that was advised.
  rows.reserve(size);
  adviseLargePages(rows.data(), size * sizeof(std::int64_t));
  rows.resize(size);
}

// The shortest record that holds every field: the furthest field end, not a sum, so gaps and
// overlaps count correctly. It starts at 1 for the flag byte. Fields at offset 1 with length 10
// and at offset 11 with length 5 need 16 bytes.
std::int64_t fieldsTotal(const std::vector<DBFField>& fields) {
  std::int64_t total = 1;
  for (const auto& f : fields) total = std::max(total, f.offset + f.length);
  return total;
}

}  // namespace

DBFTable::DBFTable(FileBytes data, std::optional<FileBytes> memo, std::optional<MemoFile::Style> memoStyle,
                   std::optional<DBFNote> memoNote, std::optional<std::string> cpgText,
                   std::optional<std::int64_t> codePage)
    : data_(std::move(data)) {
  // The table's own page is not known yet, so names are first read in page 1252; settleCodePage
  // parses again when it picks another.
  header_ = DBFHeader::parse(data_.view(), CodePage::windowsWestern);
  notes_ = header_.notes;
  auto fileSize = static_cast<std::int64_t>(data_.size());
  // Past this check the bytes after the header cannot come out negative in the steps below.
  if (fileSize < header_.headerLength) throw DBFError::notDBF();
  // The length comes first because the count divides by it. The count precedes the text sample and
  // the memo scan, which walk the records, and the columns come last to take the final field
  // names.
  settleRecordLength(fileSize);
  settleRecordCount(fileSize);
  settleCodePage(cpgText, codePage);
  settleMemo(std::move(memo), memoStyle, std::move(memoNote));
  settleColumns();
}

void DBFTable::settleRecordLength(std::int64_t fileSize) {
  std::int64_t needed = fieldsTotal(header_.fields);
  if (header_.recordLength >= needed) return;
  std::int64_t after = fileSize - header_.headerLength;
  std::int64_t promised = header_.recordCountInHeader;
  bool fits = false;
  if (after >= needed) {
    if (promised > 0) {
      // The longer record is believed if the promised records would fill the file, give or take
      // one trailing byte. With 100 promised and 16 needed, 1601 bytes after the header pass and
      // 2000 do not. An overflowing product exceeds any file, so it passes too, as does a file cut
      // short.
      auto product = bytes::checkedMultiply(promised, needed);
      fits = !product || *product + 1 >= after;
    } else {
      // Without a promised count, the bytes must divide into whole records with at most one left
      // over.
      fits = after % needed <= 1;
    }
  }
  if (!fits) throw DBFError::recordLengthDamaged();
  // The parser's note described the same damage; the repair note replaces it.
  std::erase(notes_, DBFNote::fieldsLongerThanRecord());
  notes_.push_back(DBFNote::recordLengthFixed(header_.recordLength, needed));
  header_.recordLength = needed;
}

void DBFTable::settleRecordCount(std::int64_t fileSize) {
  // The record length is at least 1 here, since fieldsTotal starts there. Division drops a partial
  // last record, so recordCount_ never exceeds the whole records in the file.
  std::int64_t fits = (fileSize - header_.headerLength) / header_.recordLength;
  std::int64_t promised = header_.recordCountInHeader;
  std::string_view d = data_.view();
  auto flagOf = [&](std::int64_t r) {
    return d[static_cast<std::size_t>(header_.headerLength + r * header_.recordLength)];
  };
  recordCount_ = promised;
  if (fits < promised) {
    notes_.push_back(DBFNote::truncated(promised, fits));
    recordCount_ = fits;
  } else if (promised == 0 && fits >= 1 && isFlagByte(flagOf(0))) {
    notes_.push_back(DBFNote::countMissing(fits));
    recordCount_ = fits;
  } else if (promised < fits) {
    // Every surplus record must start with a flag byte, or the header's count stands. With 100
    // promised and room for 103, records 100 to 102 are looked at.
    for (std::int64_t r = promised; r < fits; ++r) {
      if (!isFlagByte(flagOf(r))) return;
    }
    notes_.push_back(DBFNote::countStale(promised, fits));
    recordCount_ = fits;
  }
}

void DBFTable::settleCodePage(const std::optional<std::string>& cpgText, std::optional<std::int64_t> chosen) {
  std::optional<CodePage> fromCPG = cpgText ? CodePage::fromCPGText(*cpgText) : std::nullopt;
  std::optional<CodePage> fromDriver = CodePage::fromLanguageDriver(header_.languageDriver);
  // The user's choice beats the .cpg file, which beats the header's language driver; guessing from
  // the text is the last resort.
  if (chosen) {
    codePage_ = *chosen;
    codePageSource_ = CodePageSource::chosen();
  } else if (fromCPG) {
    codePage_ = fromCPG->number;
    codePageSource_ = CodePageSource::cpgFile();
  } else if (fromDriver) {
    if (fromDriver->number == CodePage::utf8 || fromDriver->isAvailable()) {
      codePage_ = fromDriver->number;
      codePageSource_ = CodePageSource::fromLanguageDriver(header_.languageDriver);
    } else {
      notes_.push_back(DBFNote::codePageUnavailable(fromDriver->number));
      // Mazovia and Kamenický are Central European DOS pages; 852 reads most of their letters.
      codePage_ = fromDriver->number == 620 || fromDriver->number == 895 ? 852 : CodePage::dosUnitedStates;
      codePageSource_ = CodePageSource::guessed();
    }
  } else {
    std::uint8_t v = header_.version;
    bool preferDOS = v == 0x02 || v == 0x03 || v == 0x83 || v == 0xFB;
    codePage_ = CodePage::guess(textSample(), preferDOS).number;
    codePageSource_ = CodePageSource::guessed();
  }
  // The first parse already read the names in this page.
  if (codePage_ == CodePage::windowsWestern) return;
  try {
    // Only the fields are taken over: assigning the whole header would undo the repaired record
    // length.
    header_.fields = DBFHeader::parse(data_.view(), codePage_).fields;
  } catch (const DBFError&) {
    // The names of the first parse stay.
  }
}

std::string DBFTable::textSample() const {
  std::string sample;
  std::vector<const DBFField*> textFields;
  for (const auto& f : header_.fields) {
    if (f.type == 'C' || f.type == 'V') textFields.push_back(&f);
  }
  std::string_view d = data_.view();
  auto size = static_cast<std::int64_t>(d.size());
  // Deleted records are sampled too. With one 100-byte text field each record adds 101 bytes, so
  // the loop ends after 634 records, at 64,034 bytes.
  for (std::int64_t r = 0; r < std::min(recordCount_, guessRecordLimit); ++r) {
    std::int64_t start = header_.headerLength + r * header_.recordLength;
    for (const DBFField* f : textFields) {
      std::int64_t at = start + f->offset;
      if (at + f->length > size) continue;
      sample.append(d.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(f->length)));
      // The blank keeps the last byte of one value from pairing with the first byte of the next as
      // a multi-byte character.
      sample.push_back(' ');
    }
    if (sample.size() > guessSampleLimit) break;
  }
  return sample;
}

void DBFTable::settleMemo(std::optional<FileBytes> memo, std::optional<MemoFile::Style> style,
                          std::optional<DBFNote> note) {
  // Without memo fields a companion file and its note are dropped, so such a table reports nothing
  // missing.
  if (!header_.hasMemoFields()) return;
  if (memo) {
    memo_ = MemoFile::open(std::move(*memo), style.value_or(MemoFile::styleOfExtension(header_.memoExtension())));
  }
  // Tests the opened memo rather than the bytes passed in: if opening yields none, the table goes
  // on without a memo and gets a note.
  if (memo_) {
    memoStarts_ = findMemoStarts(data_.view(), header_, recordCount_, *memo_);
    return;
  }
  if (note) {
    notes_.push_back(std::move(*note));
  } else {
    notes_.push_back(DBFNote::memoMissing(FileReading::upperCased(header_.memoExtension())));
  }
}

// Fills fieldIndexes_, columns_ and columnFields_ in step, so one column number serves all three.
// If field 2 of four is a system field, the indexes are 0, 1, 3.
void DBFTable::settleColumns() {
  const auto& fields = header_.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const DBFField& f = fields[i];
    // The first null-flags field is kept for bitIsSet and does not become a column.
    if (f.type == '0' && !nullFlags_) nullFlags_ = f;
    if (f.isSystem || f.type == '0') continue;
    bool memo = header_.isMemoField(f);
    ColumnKind kind = memo ? (f.type == 'M' ? ColumnKind::memo : ColumnKind::binary) : f.kind();
    fieldIndexes_.push_back(static_cast<std::int64_t>(i));
    columns_.push_back({f.name, kind, f.detail()});
    std::size_t required = requiredLength(f.type, header_.isVisualFoxPro());
    columnFields_.push_back({f.type, memo, f.offset, f.length, f.decimals, f.lengthBit, f.nullBit,
                             f.offset >= 0 && f.offset + f.length <= header_.recordLength,
                             memo || required == 0 || static_cast<std::size_t>(f.length) == required});
  }
}

bool DBFTable::isDeleted(std::int64_t record) const {
  auto bytes = recordBytes(record);
  return bytes && (*bytes)[0] == '*';
}

RowList DBFTable::recordIndexes(bool includeDeleted) const {
  RowList rows;
  rows.reserve(static_cast<std::size_t>(recordCount_));
  for (std::int64_t r = 0; r < recordCount_; ++r) {
    if (includeDeleted || !isDeleted(r)) rows.push_back(r);
  }
  return rows;
}

DBFTable::RecordLists DBFTable::recordLists(const RunSlices& run) const {
  // The flags lie a record apart across the whole file: the pass reads them through the file in
  // chunks rather than touching every page of its mapping (see FileBytes::copy), notes the
  // deleted records in a bitmap, and then writes both lists, every slice straight to its place.
  const query::RowSlices slices(recordCount_);
  const auto words = static_cast<std::size_t>((recordCount_ + 63) / 64);
  std::vector<std::uint64_t> deletedBits(words, 0);  // slices start at whole words: none shares one
  std::vector<std::int64_t> deletedIn(slices.count(), 0);
  query::runSlices(run, slices.count(), [&](std::size_t k) {
    // Small enough to come from memory the allocator already holds.
    const std::int64_t chunkRecords = std::max<std::int64_t>(1, (std::int64_t{64} << 10) / header_.recordLength);
    std::string chunk;
    std::int64_t deleted = 0;
    // A chunk holds as many whole records as fit in 64 KiB: 327 of 200 bytes, or one when a single
    // record is longer.
    for (std::int64_t from = slices.begin(k); from < slices.end(k); from += chunkRecords) {
      const std::int64_t count = std::min(chunkRecords, slices.end(k) - from);
      const auto start = static_cast<std::size_t>(header_.headerLength + from * header_.recordLength);
      chunk.resize(static_cast<std::size_t>(count * header_.recordLength));
      // May deliver fewer bytes than asked for at the end of the file; the test on got keeps stale
      // buffer bytes from being read as flags.
      const std::size_t got = data_.copy(start, chunk.data(), chunk.size());
      for (std::int64_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i * header_.recordLength);
        // As isDeleted: a record cut short by the end of the file is not deleted.
        if (at + static_cast<std::size_t>(header_.recordLength) > got || chunk[at] != '*') continue;
        const auto r = static_cast<std::size_t>(from + i);
        // Record 70 is bit 6 of word 1.
        deletedBits[r / 64] |= std::uint64_t{1} << (r % 64);
        ++deleted;
      }
    }
    deletedIn[k] = deleted;
  });
  // Running totals of live records tell each slice where its part of the live list begins. Slices
  // of 128, 128 and 44 records with 3, 0 and 4 deleted give 0, 125, 253, 293, hence 7 deleted of
  // 300.
  std::vector<std::int64_t> liveBefore(slices.count() + 1, 0);
  for (std::size_t k = 0; k < slices.count(); ++k) {
    liveBefore[k + 1] = liveBefore[k] + (slices.end(k) - slices.begin(k)) - deletedIn[k];
  }
  RecordLists lists;
  lists.deleted = recordCount_ - liveBefore.back();
  sizeRows(lists.all, recordCount_);
  if (lists.deleted > 0) sizeRows(lists.live, liveBefore.back());
  // Each slice writes its own range of both lists, so the slices need no lock and the rows come
  // out ascending.
  query::runSlices(run, slices.count(), [&](std::size_t k) {
    // Without deleted records the live list stays empty: the all list serves as both.
    auto live = static_cast<std::size_t>(liveBefore[k]);
    for (std::int64_t r = slices.begin(k); r < slices.end(k); ++r) {
      const auto at = static_cast<std::size_t>(r);
      lists.all[at] = r;
      if (lists.deleted > 0 && (deletedBits[at / 64] >> (at % 64) & 1) == 0) lists.live[live++] = r;
    }
  });
  return lists;
}

std::int64_t DBFTable::deletedCount() const {
  std::int64_t count = 0;
  for (std::int64_t r = 0; r < recordCount_; ++r) count += isDeleted(r) ? 1 : 0;
  return count;
}

}  // namespace vx
