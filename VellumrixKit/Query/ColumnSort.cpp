#include "VellumrixKit/Query/ColumnSort.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TextKit/Text.h"
#include "VellumrixKit/Query/QueryText.h"

namespace vx::query {
namespace {

// Ranks of CellValue's order: empty, numbers, dates, truth values, binary, texts.
enum Rank : std::uint8_t { emptyRank, numberRank, dateRank, boolRank, binaryRank, textRank };

// One cell to sort: its rank and a key whose unsigned order is the cell order within the rank.
// A text's key is 8 bytes of its collation key; the whole key lives in a shared pool.
struct Entry {
  std::uint64_t key;
  std::uint32_t position;
  Rank rank;
  std::uint8_t variant;  // integer rather than number; dateTime rather than date
};

std::uint64_t orderedInteger(std::int64_t value) {
  return static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
}

// NaN below every number and equal to NaN, -0 equal to 0, as CellValue orders them.
std::uint64_t orderedDouble(double value) {
  if (std::isnan(value)) return 0;
  auto bits = std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value);
  return (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Bytes [offset, offset + 8) of key, big-endian, zero past its end.
std::uint64_t keyWord(std::string_view key, std::size_t offset) {
  std::uint64_t word = 0;
  if (offset + 8 <= key.size()) {
    std::memcpy(&word, key.data() + offset, 8);
  } else if (offset < key.size()) {
    std::memcpy(&word, key.data() + offset, key.size() - offset);
  }
  return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}

constexpr std::int64_t yearBias = std::int64_t{1} << 26;
constexpr std::int64_t millisecondLimit = std::int64_t{1} << 27;

// Year (27 bits), month (4), day (5), dateTime flag (1), milliseconds (27). A date comes before
// every dateTime of its day, which is where the core texts put it (its text is a prefix).
std::optional<std::uint64_t> packedDay(const CellValue& cell) {
  const DayDate& d = cell.date();
  bool timed = cell.kind() == CellValue::Kind::dateTime;
  std::int64_t ms = timed ? cell.milliseconds() : 0;
  if (d.year < -yearBias || d.year >= yearBias || d.month < 0 || d.month > 15 || d.day < 0 || d.day > 31 || ms < 0 ||
      ms >= millisecondLimit) {
    return std::nullopt;
  }
  auto key = static_cast<std::uint64_t>(d.year + yearBias);
  key = key << 4 | static_cast<std::uint64_t>(d.month);
  key = key << 5 | static_cast<std::uint64_t>(d.day);
  key = key << 1 | (timed ? 1 : 0);
  return key << 27 | static_cast<std::uint64_t>(ms);
}

// Entries by key in the given direction, then by incoming position: a total order, so that an
// unstable sort gives the stable result and sorted pieces merge into the same order.
template <bool ascending>
bool keyOrder(const Entry& a, const Entry& b) {
  if (a.key != b.key) return ascending ? a.key < b.key : a.key > b.key;
  return a.position < b.position;
}

template <bool ascending>
void sortPiece(Entry* first, Entry* last, ComparisonBudget& budget) {
  std::sort(first, last, [&budget](const Entry& a, const Entry& b) {
    budget.spend();
    return keyOrder<ascending>(a, b);
  });
}

// Fewer entries than this are sorted in one piece.
constexpr std::size_t piecewiseSortMin = std::size_t{1} << 17;

// Sorts entries of one rank. A long range is sorted in pieces through run, each with a budget of
// its own, and the pieces are merged in pairs, the pairs of a round at once.
template <bool ascending>
void sortByKey(Entry* first, Entry* last, ComparisonBudget& budget, const RunSlices& run) {
  auto count = static_cast<std::size_t>(last - first);
  if (!run || count < piecewiseSortMin) return sortPiece<ascending>(first, last, budget);
  RowSlices pieces(static_cast<std::int64_t>(count));
  std::vector<std::size_t> bounds;
  for (std::size_t i = 0; i < pieces.count(); ++i) bounds.push_back(static_cast<std::size_t>(pieces.begin(i)));
  bounds.push_back(count);
  std::atomic<bool> cancelled = false;
  runSlices(run, pieces.count(), [&](std::size_t i) {
    ComparisonBudget own{budget.stop};
    try {
      sortPiece<ascending>(first + bounds[i], first + bounds[i + 1], own);
    } catch (const SortCancelled&) {
      cancelled = true;
    }
  });
  if (cancelled) throw SortCancelled{};
  std::vector<Entry> scratch(count);
  Entry* from = first;
  Entry* to = scratch.data();
  // Piece i runs from bounds[i] to bounds[i + 1]; an odd last piece goes on alone.
  while (bounds.size() > 2) {
    std::size_t pieceCount = bounds.size() - 1;
    runSlices(run, (pieceCount + 1) / 2, [&](std::size_t p) {
      std::size_t begin = bounds[2 * p], middle = bounds[std::min(2 * p + 1, pieceCount)];
      std::size_t end = bounds[std::min(2 * p + 2, pieceCount)];
      std::merge(from + begin, from + middle, from + middle, from + end, to + begin, keyOrder<ascending>);
    });
    std::vector<std::size_t> merged;
    for (std::size_t i = 0; i < bounds.size(); i += 2) merged.push_back(bounds[i]);
    if (merged.back() != count) merged.push_back(count);
    bounds = std::move(merged);
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + count, first);
}

void sortByKey(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last, bool ascending,
               ComparisonBudget& budget, const RunSlices& run = {}) {
  if (ascending) {
    sortByKey<true>(std::to_address(first), std::to_address(last), budget, run);
  } else {
    sortByKey<false>(std::to_address(first), std::to_address(last), budget, run);
  }
}

// Equal texts to one id, ids given in the order texts first come. A table of slots over the
// texts' bytes kept back to back: the lookup of every cell must cost little next to its decoding.
class TextIds {
 public:
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

  std::size_t size() const { return ends_.size(); }
  std::string_view textOf(std::uint32_t id) const {
    std::size_t start = id == 0 ? 0 : ends_[id - 1];
    return std::string_view(bytes_).substr(start, ends_[id] - start);
  }

  // The text's id, given now when the text is new.
  std::uint32_t idOf(std::string_view text, bool& added) {
    std::uint64_t hash = hashOf(text);
    auto tag = static_cast<std::uint32_t>(hash >> 32);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.id == none) {
        slot = {tag, static_cast<std::uint32_t>(ends_.size())};
        bytes_.append(text);
        ends_.push_back(bytes_.size());
        added = true;
        if (ends_.size() * 2 > slots_.size()) grow();
        return static_cast<std::uint32_t>(ends_.size() - 1);
      }
      if (slot.tag == tag && textOf(slot.id) == text) {
        added = false;
        return slot.id;
      }
    }
  }

 private:
  struct Slot {
    std::uint32_t tag;
    std::uint32_t id;
  };

  static std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0xbf58476d1ce4e5b9ULL;
    return h ^ (h >> 31);
  }
  static std::uint64_t word(const char* at) {
    std::uint64_t w;
    std::memcpy(&w, at, 8);
    return w;
  }
  static std::uint64_t half(const char* at) {
    std::uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
  }
  // The last word overlaps the one before rather than being put together byte by byte.
  static std::uint64_t hashOf(std::string_view text) {
    const char* d = text.data();
    std::size_t n = text.size();
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
    if (n >= 8) {
      for (std::size_t i = 0; i + 8 < n; i += 8) h = mix(h, word(d + i));
      h = mix(h, word(d + n - 8));
    } else if (n >= 4) {
      h = mix(h, half(d) << 32 | half(d + n - 4));
    } else if (n > 0) {
      auto byte = [d](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(d[i])}; };
      h = mix(h, byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1));
    }
    return mix(h, 0x94d049bb133111ebULL);
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{0, none});
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id == none) continue;
      std::size_t i = hashOf(textOf(slot.id)) & mask;
      while (slots_[i].id != none) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(256, Slot{0, none});
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

constexpr int rankCount = 6;

// Prepared cells of one column. When the keys cannot give CellValue's order exactly (see
// finish()), `exact` is false and the caller sorts the cells themselves.
class SortKeys {
 public:
  explicit SortKeys(std::size_t count) { entries_.reserve(count); }

  void add(std::uint32_t position, const CellValue& cell);
  // The keys of consecutive slices of the rows, made apart, as one would have made them all;
  // the parts are emptied as they join.
  static SortKeys join(std::vector<std::unique_ptr<SortKeys>>& parts, const RunSlices& run);
  // Writes the rows in order into sorted, of their count, when the parts hold texts and empty
  // cells only, and few different texts; false otherwise, leaving the parts as they were.
  static bool sortByTextRank(std::vector<std::unique_ptr<SortKeys>>& parts, const RowList& rows, bool ascending,
                             const RunSlices& run, RowList& sorted);
  void finish();
  bool exact() const { return exact_; }

  // Ranks are grouped without comparisons, a pass for each rank present; each group is then
  // sorted by key alone.
  void sort(bool ascending, ComparisonBudget& budget, const RunSlices& run) {
    auto first = entries_.begin();
    unsigned left = ranksPresent_;
    for (int i = 0; i < rankCount; ++i) {
      auto rank = static_cast<Rank>(ascending ? i : rankCount - 1 - i);
      if (!(left & (1u << rank))) continue;
      // The last rank left needs no pass: it holds all the rest.
      auto last = left == (1u << rank)
                      ? entries_.end()
                      : std::partition(first, entries_.end(), [rank](const Entry& e) { return e.rank == rank; });
      left &= ~(1u << rank);
      if (rank == textRank) {
        sortTexts(first, last, ascending, budget, run);
      } else {
        sortByKey(first, last, ascending, budget, run);
      }
      first = last;
    }
  }

  void rowsInOrder(const RowList& rows, RowList& sorted, const RunSlices& run) const {
    RowSlices pieces(static_cast<std::int64_t>(sorted.size()));
    runSlices(run, pieces.count(), [&](std::size_t piece) {
      const Entry* entry = entries_.data();
      const std::int64_t* from = rows.data();
      std::int64_t* to = sorted.data();
      for (auto i = pieces.begin(piece); i < pieces.end(piece); ++i) to[i] = from[entry[i].position];
    });
  }

 private:
  using Iterator = std::vector<Entry>::iterator;

  std::string_view textKey(std::uint32_t id) const {
    std::uint64_t start = id == 0 ? 0 : keyEnds_[id - 1];
    return std::string_view(pool_).substr(start, keyEnds_[id] - start);
  }
  std::uint32_t textKeyId(std::uint32_t position, std::string_view text);
  // Makes the keys of the texts that share ids, put off until they are needed: a column of few
  // texts is ranked by the different texts of all parts, each keyed once.
  void keySharedTexts();
  void sortTexts(Iterator first, Iterator last, bool ascending, ComparisonBudget& budget, const RunSlices& run);
  void refineTexts(std::vector<Entry>& ids, bool ascending, ComparisonBudget& budget) const;
  void refineRun(std::vector<Entry>& ids, std::size_t begin, std::size_t end, bool ascending,
                 ComparisonBudget& budget) const;

  // Texts seen before the lookups stop paying for themselves, and the most kept.
  static constexpr std::size_t distinctSample = 16384;
  static constexpr std::size_t maxDistinct = 65536;
  static constexpr std::size_t poolSample = 1024;

  std::vector<Entry> entries_;
  unsigned ranksPresent_ = 0;
  bool exact_ = true;
  bool anyIntegerOutsideDouble_ = false;
  bool anyInvalidDate_ = false;

  // Texts: one collation key per key id, back to back in pool_. While a column repeats a few
  // texts, equal texts share one id and one key, which saves most of the collation.
  std::string pool_;
  std::vector<std::uint64_t> keyEnds_;       // end of each id's key in pool_
  std::vector<std::uint32_t> positionOfId_;  // the first position with each id
  // While ids are shared: each text under its key id, its key made by keySharedTexts, and the
  // rows holding it.
  TextIds idOfText_;
  std::vector<std::uint32_t> rowsOfId_;
  bool sharingIds_ = true;
  bool poolSized_ = false;
  std::size_t textCount_ = 0;
};

std::uint32_t SortKeys::textKeyId(std::uint32_t position, std::string_view text) {
  ++textCount_;
  if (sharingIds_) {
    bool added = false;
    std::uint32_t id = idOfText_.idOf(text, added);
    if (!added) {
      ++rowsOfId_[id];
      return id;
    }
    rowsOfId_.push_back(1);
    positionOfId_.push_back(position);
    bool manyDifferent = textCount_ >= distinctSample && idOfText_.size() * 4 > textCount_;
    if (manyDifferent || idOfText_.size() >= maxDistinct) {
      keySharedTexts();
      sharingIds_ = false;
      idOfText_ = {};
      rowsOfId_ = {};
    }
    return id;
  }
  auto id = static_cast<std::uint32_t>(keyEnds_.size());
  if (!poolSized_ && id >= poolSample) {
    // Growing the pool by doubling copies it and touches its pages again; one generous
    // guess, made from the keys so far, keeps the copies away.
    auto guess = pool_.size() / id * (entries_.capacity() - entries_.size() + id);
    pool_.reserve(guess + guess / 8);
    poolSized_ = true;
  }
  text::appendSortKey(text, pool_);
  keyEnds_.push_back(pool_.size());
  positionOfId_.push_back(position);
  return id;
}

void SortKeys::keySharedTexts() {
  for (auto id = static_cast<std::uint32_t>(keyEnds_.size()); id < idOfText_.size(); ++id) {
    text::appendSortKey(idOfText_.textOf(id), pool_);
    keyEnds_.push_back(pool_.size());
  }
}

void SortKeys::add(std::uint32_t position, const CellValue& cell) {
  using K = CellValue::Kind;
  Entry e{0, position, emptyRank, 0};
  switch (cell.kind()) {
    case K::null:
    case K::unreadable: break;
    case K::number: e = {orderedDouble(cell.numberValue()), position, numberRank, 0}; break;
    case K::integer: {
      std::int64_t i = cell.integerValue();
      constexpr std::int64_t exactLimit = std::int64_t{1} << 53;
      anyIntegerOutsideDouble_ |= i < -exactLimit || i > exactLimit;
      e = {orderedInteger(i), position, numberRank, 1};
      break;
    }
    case K::date:
    case K::dateTime: {
      auto key = packedDay(cell);
      exact_ &= key.has_value();
      anyInvalidDate_ |= !cell.date().isValid();
      e = {key.value_or(0), position, dateRank, cell.kind() == K::dateTime};
      break;
    }
    case K::boolean: e = {cell.boolValue() ? 1u : 0u, position, boolRank, 0}; break;
    case K::binary: e = {orderedInteger(cell.byteCount()), position, binaryRank, 0}; break;
    case K::text: e = {textKeyId(position, cell.string()), position, textRank, 0}; break;
  }
  entries_.push_back(e);
  ranksPresent_ |= 1u << e.rank;
}

SortKeys SortKeys::join(std::vector<std::unique_ptr<SortKeys>>& parts, const RunSlices& run) {
  runSlices(run, parts.size(), [&](std::size_t i) { parts[i]->keySharedTexts(); });
  if (parts.size() == 1) return std::move(*parts[0]);
  // Where each part's entries, key ids and key bytes go in the whole.
  std::vector<std::size_t> entryBase(parts.size() + 1, 0), idBase(parts.size() + 1, 0), poolBase(parts.size() + 1, 0);
  SortKeys all(0);
  all.sharingIds_ = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const SortKeys& part = *parts[i];
    entryBase[i + 1] = entryBase[i] + part.entries_.size();
    idBase[i + 1] = idBase[i] + part.keyEnds_.size();
    poolBase[i + 1] = poolBase[i] + part.pool_.size();
    all.ranksPresent_ |= part.ranksPresent_;
    all.exact_ &= part.exact_;
    all.anyIntegerOutsideDouble_ |= part.anyIntegerOutsideDouble_;
    all.anyInvalidDate_ |= part.anyInvalidDate_;
    all.textCount_ += part.textCount_;
  }
  all.entries_.resize(entryBase.back());
  all.keyEnds_.resize(idBase.back());
  all.positionOfId_.resize(idBase.back());
  all.pool_.resize(poolBase.back());
  runSlices(run, parts.size(), [&](std::size_t i) {
    const SortKeys& part = *parts[i];
    auto idShift = static_cast<std::uint64_t>(idBase[i]);
    Entry* entry = all.entries_.data() + entryBase[i];
    for (Entry e : part.entries_) {
      if (e.rank == textRank) e.key += idShift;
      *entry++ = e;
    }
    std::copy(part.positionOfId_.begin(), part.positionOfId_.end(), all.positionOfId_.begin() + idBase[i]);
    std::uint64_t* end = all.keyEnds_.data() + idBase[i];
    for (std::uint64_t partEnd : part.keyEnds_) *end++ = poolBase[i] + partEnd;
    std::copy(part.pool_.begin(), part.pool_.end(), all.pool_.begin() + static_cast<std::ptrdiff_t>(poolBase[i]));
    parts[i].reset();
  });
  return all;
}

// Equal texts of a part share a key id, so a column of few different texts has few ids in all.
// The ids of every part are ranked once by their keys, and the rows go straight to their place
// by a counting sort on the ranks: stable, with no comparison of rows at all. The parts keep
// their rows in position order and the ranks are counted part by part, so rows of one rank stay
// in position order.
bool SortKeys::sortByTextRank(std::vector<std::unique_ptr<SortKeys>>& parts, const RowList& rows, bool ascending,
                              const RunSlices& run, RowList& sorted) {
  constexpr unsigned textOrEmpty = 1u << textRank | 1u << emptyRank;
  // Beyond these the ids would cost more to rank, and the counts more to keep, than a sort.
  constexpr std::size_t maxIds = std::size_t{1} << 18;
  constexpr std::size_t maxRanked = maxDistinct;
  constexpr std::size_t maxCounts = std::size_t{1} << 22;
  std::size_t idCount = 0;
  for (const auto& part : parts) {
    if ((part->ranksPresent_ & ~textOrEmpty) != 0 || !part->sharingIds_) return false;
    idCount += part->idOfText_.size();
  }
  if (idCount > maxIds) return false;

  // Each different text once, its key, then the rank of its key among them.
  TextIds texts;
  std::vector<std::vector<std::uint32_t>> indexOfId(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const TextIds& own = parts[p]->idOfText_;
    indexOfId[p].resize(own.size());
    bool added = false;
    for (std::uint32_t id = 0; id < own.size(); ++id) indexOfId[p][id] = texts.idOf(own.textOf(id), added);
  }
  const std::size_t distinct = texts.size();
  if (distinct > maxRanked || (distinct + 1) * parts.size() > maxCounts) return false;
  std::vector<std::string> keys(distinct);
  constexpr std::size_t keysAtOnce = 1024;
  runSlices(run, (distinct + keysAtOnce - 1) / keysAtOnce, [&](std::size_t chunk) {
    for (std::size_t i = chunk * keysAtOnce; i < std::min(distinct, (chunk + 1) * keysAtOnce); ++i) {
      text::appendSortKey(texts.textOf(static_cast<std::uint32_t>(i)), keys[i]);
    }
  });
  std::vector<std::uint32_t> byKey(distinct);
  for (std::uint32_t i = 0; i < distinct; ++i) byKey[i] = i;
  std::sort(byKey.begin(), byKey.end(), [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  // Texts of equal keys share a rank. Empty cells come before every text ascending, after every
  // text descending.
  std::vector<std::uint32_t> rankOfIndex(distinct);
  std::uint32_t ranks = 0;
  for (std::size_t i = 0; i < distinct; ++i) {
    if (i > 0 && keys[byKey[i]] != keys[byKey[i - 1]]) ++ranks;
    rankOfIndex[byKey[i]] = ranks;
  }
  if (distinct > 0) ++ranks;
  std::vector<std::uint32_t> bucketOfIndex(distinct);
  for (std::size_t i = 0; i < distinct; ++i) {
    bucketOfIndex[i] = ascending ? rankOfIndex[i] + 1 : ranks - 1 - rankOfIndex[i];
  }
  const std::uint32_t emptyBucket = ascending ? 0 : ranks;
  const std::size_t buckets = std::size_t{ranks} + 1;

  // Each part's rows of each bucket, from the rows of each of its texts, which it counted as
  // it read them; the rest are empty cells.
  std::vector<std::size_t> counts(buckets * parts.size(), 0);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const SortKeys& part = *parts[p];
    std::size_t* count = counts.data() + p * buckets;
    std::vector<std::uint32_t>& bucketOfId = indexOfId[p];  // from here on
    for (std::size_t id = 0; id < bucketOfId.size(); ++id) {
      bucketOfId[id] = bucketOfIndex[bucketOfId[id]];
      count[bucketOfId[id]] += part.rowsOfId_[id];
    }
    count[emptyBucket] += part.entries_.size() - part.textCount_;
  }
  // Where each part's rows of each bucket start: buckets in order, parts in order within one.
  std::size_t at = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    for (std::size_t p = 0; p < parts.size(); ++p) {
      std::size_t& slot = counts[p * buckets + b];
      std::size_t here = slot;
      slot = at;
      at += here;
    }
  }
  runSlices(run, parts.size(), [&](std::size_t p) {
    std::size_t* next = counts.data() + p * buckets;
    const std::uint32_t* bucketOfId = indexOfId[p].data();
    const std::int64_t* from = rows.data();
    std::int64_t* to = sorted.data();
    for (const Entry& e : parts[p]->entries_) {
      std::uint32_t bucket = e.rank == textRank ? bucketOfId[e.key] : emptyBucket;
      to[next[bucket]++] = from[e.position];
    }
    parts[p].reset();
  });
  return true;
}

// Brings numbers of both kinds to one key; decides whether the keys are exact.
void SortKeys::finish() {
  bool anyInteger = false, anyNumber = false, anyDate = false, anyDateTime = false;
  for (const Entry& e : entries_) {
    anyInteger |= e.rank == numberRank && e.variant;
    anyNumber |= e.rank == numberRank && !e.variant;
    anyDate |= e.rank == dateRank && !e.variant;
    anyDateTime |= e.rank == dateRank && e.variant;
  }
  // A date against a dateTime compares by core text, which follows the day only for real days.
  if (anyDate && anyDateTime && anyInvalidDate_) exact_ = false;
  if (!anyInteger || !anyNumber) return;
  // Integers beside numbers compare as doubles: exact only where a double holds the integer.
  if (anyIntegerOutsideDouble_) {
    exact_ = false;
    return;
  }
  for (Entry& e : entries_) {
    if (e.rank == numberRank && e.variant) {
      auto i = static_cast<std::int64_t>(e.key ^ (std::uint64_t{1} << 63));
      e.key = orderedDouble(static_cast<double>(i));
    }
  }
}

// Text entries hold key ids. The ids are ordered by their keys; rows then follow their ids.
void SortKeys::sortTexts(Iterator first, Iterator last, bool ascending, ComparisonBudget& budget,
                         const RunSlices& run) {
  std::vector<Entry> ids(keyEnds_.size());
  for (std::uint32_t id = 0; id < ids.size(); ++id) ids[id] = {keyWord(textKey(id), 0), id, textRank, 0};
  sortByKey(ids.begin(), ids.end(), ascending, budget, run);
  refineTexts(ids, ascending, budget);
  if (ids.size() == static_cast<std::size_t>(last - first)) {
    // Every text has an id of its own, given in position order: the ids' order is the rows'.
    for (std::size_t i = 0; i < ids.size(); ++i) first[i] = {0, positionOfId_[ids[i].position], textRank, 0};
    return;
  }
  std::vector<std::uint32_t> rankOfId(ids.size());
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0 && textKey(ids[i].position) != textKey(ids[i - 1].position)) ++rank;
    rankOfId[ids[i].position] = rank;
  }
  for (auto it = first; it != last; ++it) it->key = rankOfId[it->key];
  sortByKey(first, last, true, budget, run);
}

// Ids whose first key words tie are sorted again by their next words, run by run, so that
// comparisons stay on integers and each key is fetched from the pool once a round.
void SortKeys::refineTexts(std::vector<Entry>& ids, bool ascending, ComparisonBudget& budget) const {
  for (std::size_t i = 0; i < ids.size();) {
    std::size_t j = i + 1;
    while (j < ids.size() && ids[j].key == ids[i].key) ++j;
    if (j - i > 1) refineRun(ids, i, j, ascending, budget);
    i = j;
  }
}

// ids [begin, end) agree on their first key words and stand in id order.
void SortKeys::refineRun(std::vector<Entry>& ids, std::size_t begin, std::size_t end, bool ascending,
                         ComparisonBudget& budget) const {
  struct Run {
    std::size_t begin, end, offset;
  };
  std::vector<Run> runs{{begin, end, 8}};
  while (!runs.empty()) {
    Run run = runs.back();
    runs.pop_back();
    auto first = ids.begin() + static_cast<std::ptrdiff_t>(run.begin);
    auto last = ids.begin() + static_cast<std::ptrdiff_t>(run.end);
    std::string_view firstKey = textKey(first->position);
    bool identical = std::all_of(first + 1, last, [&](const Entry& e) { return textKey(e.position) == firstKey; });
    if (identical) continue;  // equal texts keep their incoming order
    bool anyLeft = false;
    for (auto it = first; it != last; ++it) {
      std::string_view key = textKey(it->position);
      anyLeft |= key.size() > run.offset;
      it->key = keyWord(key, run.offset);
    }
    if (!anyLeft) {
      // Keys equal but for trailing zero bytes: the shorter is a prefix, so it comes first.
      for (auto it = first; it != last; ++it) it->key = textKey(it->position).size();
    }
    sortByKey(first, last, ascending, budget);
    if (!anyLeft) continue;
    for (std::size_t i = run.begin; i < run.end;) {
      std::size_t j = i + 1;
      while (j < run.end && ids[j].key == ids[i].key) ++j;
      if (j - i > 1) runs.push_back({i, j, run.offset + 8});
      i = j;
    }
  }
}

struct CellAt {
  std::size_t position;
  CellValue cell;
};

// Sorts the cells themselves by CellValue's `<`, for columns whose keys cannot be exact.
std::optional<RowList> sortCells(const RecordTable& table, const RowList& rows, std::int64_t column, bool ascending,
                                 ComparisonBudget& budget) {
  std::vector<CellAt> cells(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (stopSeenAt(i, budget.stop)) return std::nullopt;
    cells[i].position = i;
    table.cellInto(rows[i], column, cells[i].cell);
  }
  std::sort(cells.begin(), cells.end(), [ascending, &budget](const CellAt& a, const CellAt& b) {
    budget.spend();
    if (a.cell < b.cell) return ascending;
    if (b.cell < a.cell) return !ascending;
    return a.position < b.position;
  });
  RowList sorted(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) sorted[i] = rows[cells[i].position];
  return sorted;
}

// The keys, collation above all, made a slice of positions at a time, a part for each slice;
// none when stop was seen. The list for the sorted rows is made meanwhile, in a slice of its
// own: filling a list of millions of rows with zeros on one thread, after the keys, would hold up
// what follows them.
std::optional<std::vector<std::unique_ptr<SortKeys>>> makeKeys(const RecordTable& table, const RowList& rows,
                                                               std::int64_t column, const std::stop_token& stop,
                                                               const RunSlices& run, RowList& sorted) {
  RowSlices slices(static_cast<std::int64_t>(rows.size()));
  std::vector<std::unique_ptr<SortKeys>> parts(slices.count());
  std::atomic<bool> stopped = false;
  runSlices(run, slices.count() + 1, [&](std::size_t slice) {
    if (slice == 0) {
      sorted.resize(rows.size());
      return;
    }
    std::size_t i = slice - 1;
    parts[i] = std::make_unique<SortKeys>(static_cast<std::size_t>(slices.end(i) - slices.begin(i)));
    SortKeys& part = *parts[i];
    CellValue cell;
    for (auto p = static_cast<std::size_t>(slices.begin(i)); p < static_cast<std::size_t>(slices.end(i)); ++p) {
      if (stopped.load(std::memory_order_relaxed) || stopSeenAt(p, stop)) {
        stopped = true;
        return;
      }
      table.cellInto(rows[p], column, cell);
      part.add(static_cast<std::uint32_t>(p), cell);
    }
  });
  if (stopped) return std::nullopt;
  return parts;
}

}  // namespace

std::optional<RowList> sortRows(const RecordTable& table, const RowList& rows, std::int64_t column, bool ascending,
                                ComparisonBudget& budget, const RunSlices& run) {
  if (rows.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return sortCells(table, rows, column, ascending, budget);
  }
  RowList sorted;
  {
    auto parts = makeKeys(table, rows, column, budget.stop, run, sorted);
    if (!parts) return std::nullopt;
    if (!SortKeys::sortByTextRank(*parts, rows, ascending, run, sorted)) {
      std::optional<SortKeys> keys = SortKeys::join(*parts, run);
      parts.reset();
      keys->finish();
      if (!keys->exact()) {
        keys.reset();
        RowList().swap(sorted);
        return sortCells(table, rows, column, ascending, budget);
      }
      keys->sort(ascending, budget, run);
      keys->rowsInOrder(rows, sorted, run);
    }
  }
  if (run) releaseFreedPages();
  return sorted;
}

}  // namespace vx::query
