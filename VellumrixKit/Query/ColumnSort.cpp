#include "VellumrixKit/Query/ColumnSort.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TextKit/Text.h"
#include "VellumrixKit/Query/QueryText.h"
#include "VellumrixKit/Table/LargePages.h"

namespace vx::query {
namespace {

// Ranks of CellValue's order: empty, numbers, dates, truth values, binary, texts.
enum Rank : std::uint8_t { emptyRank, numberRank, dateRank, boolRank, binaryRank, textRank };

// One cell to sort: its rank and a key whose unsigned order is the cell order within the rank.
// A text's key is the id of its collation key, which lives in a pool.
struct Entry {
  std::uint64_t key;
  std::uint32_t position;
  Rank rank;
  std::uint8_t variant;      // integer rather than number; dateTime rather than date
  std::uint16_t bucket = 0;  // where the sort of texts deals it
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
  } else {
    // Byte by byte: a copy of a varying length would be a call, and this runs for every row.
    auto* to = reinterpret_cast<unsigned char*>(&word);
    for (std::size_t i = offset; i < key.size(); ++i) *to++ = static_cast<unsigned char>(key[i]);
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

// The collation keys of the texts, made apart by the parts that read each slice of the rows. A
// text entry holds its key's id within the part of its position.
class KeyPool {
 public:
  struct Part {
    std::string_view bytes;
    const std::uint64_t* ends;
  };
  // Keys are whole collation keys, or first-level keys each followed by its text: rows whose
  // first-level keys tie are then ordered by compare() of their texts. A first-level key's end
  // holds the key's length in its top bits.
  KeyPool(std::vector<Part> parts, std::int64_t sliceRows, bool whole)
      : parts_(std::move(parts)), sliceRows_(static_cast<std::uint64_t>(sliceRows)), whole_(whole) {}

  static constexpr int keyLengthShift = 48;
  static constexpr std::uint64_t endMask = (std::uint64_t{1} << keyLengthShift) - 1;

  bool whole() const { return whole_; }
  // The key and whatever follows it: its text, after a first-level key.
  std::string_view stored(std::uint32_t position, std::uint32_t id) const {
    const Part& part = parts_[position / sliceRows_];
    std::uint64_t start = id == 0 ? 0 : part.ends[id - 1] & endMask;
    return part.bytes.substr(start, (part.ends[id] & endMask) - start);
  }
  // The text after a first-level key.
  std::string_view text(std::uint32_t position, std::uint32_t id) const {
    const Part& part = parts_[position / sliceRows_];
    std::uint64_t start = id == 0 ? 0 : part.ends[id - 1] & endMask;
    std::uint64_t end = part.ends[id];
    start += end >> keyLengthShift;
    return part.bytes.substr(start, (end & endMask) - start);
  }

  std::string_view key(std::uint32_t position, std::uint32_t id) const {
    const Part& part = parts_[position / sliceRows_];
    std::uint64_t start = id == 0 ? 0 : part.ends[id - 1] & endMask;
    std::uint64_t end = part.ends[id];
    return part.bytes.substr(start, whole_ ? end - start : end >> keyLengthShift);
  }
  bool sameKeyId(std::uint32_t positionA, std::uint32_t idA, std::uint32_t positionB, std::uint32_t idB) const {
    return idA == idB && positionA / sliceRows_ == positionB / sliceRows_;
  }

 private:
  std::vector<Part> parts_;
  std::uint64_t sliceRows_;
  bool whole_;
};

// A row being sorted by its text: a word of its key, its incoming position and its key id.
struct TextItem {
  std::uint64_t word;
  std::uint32_t position;
  std::uint32_t id;
};

// Rows of texts and empty cells, in order of their keys in the given direction, then of their
// positions; empty cells first ascending, last descending. The rows are dealt into buckets between
// splitters sampled from them, a slice of rows at a time, and the buckets are sorted at once.
// Every key of a bucket starts with the bytes its two splitters share, so a bucket's sort begins
// past them: texts that share long beginnings cost little more than others.
template <bool ascending>
class TextRowSort {
 public:
  // Each slice of the rows, as entries of the text or the empty rank.
  using Slice = std::function<std::span<Entry>(std::size_t)>;
  // Takes the rows of one bucket, sorted, and where in the whole they go.
  using Write = std::function<void(std::size_t at, const TextItem* first, const TextItem* last)>;

  TextRowSort(const KeyPool& pool, std::stop_token stop) : pool_(pool), stop_(std::move(stop)) {}

  // The rows are dealt into area, which holds at least as many words as rows, and written out of
  // it bucket by bucket: write may overwrite the bucket's own words. Besides it, a sort asks the
  // system for one word a row, in large pages: the first touch of each small page is slow.
  void sort(std::size_t sliceCount, const Slice& slice, std::uint64_t* area, ComparisonBudget& budget,
            const RunSlices& run, const Write& write) {
    std::vector<std::size_t> sliceBegin(sliceCount + 1, 0);
    for (std::size_t s = 0; s < sliceCount; ++s) sliceBegin[s + 1] = sliceBegin[s] + slice(s).size();
    // Empty cells count too: a column of few texts among them gets buckets of fewer rows.
    std::size_t textBuckets = 1;
    while (textBuckets < maxBuckets && textBuckets * rowsPerBucket < sliceBegin.back()) textBuckets *= 2;
    const std::vector<Bound> bounds = pickSplitters(sliceCount, slice, sliceBegin, textBuckets, budget);
    textBuckets = bounds.size() + 1;
    // The empty cells' bucket comes first or last.
    const std::size_t buckets = textBuckets + 1;
    const std::size_t emptyBucket = ascending ? 0 : textBuckets;
    const std::size_t firstText = ascending ? 1 : 0;
    // The bytes every key of a text bucket starts with.
    std::vector<std::size_t> shared(textBuckets, 0);
    for (std::size_t t = 1; t + 1 < textBuckets; ++t) {
      std::string_view low = bounds[t - 1].key, high = bounds[t].key;
      std::size_t limit = std::min(low.size(), high.size());
      shared[t] =
          static_cast<std::size_t>(std::mismatch(low.begin(), low.begin() + limit, high.begin()).first - low.begin());
    }

    // The key bytes every splitter starts with: a row's key that doesn't lies before or after
    // them all, and the others are told apart by their words past these bytes.
    std::string_view common;
    if (!bounds.empty()) {
      std::string_view low = bounds.front().key, high = bounds.back().key;
      std::size_t limit = std::min(low.size(), high.size());
      common = low.substr(
          0, static_cast<std::size_t>(std::mismatch(low.begin(), low.begin() + limit, high.begin()).first - low.begin()));
    }
    std::vector<std::uint64_t> words;
    for (const Bound& bound : bounds) words.push_back(keyWord(bound.key, common.size()));
    auto wordBefore = [](std::uint64_t a, std::uint64_t b) { return ascending ? a < b : a > b; };

    // Each row's bucket, and how many rows each slice gives each bucket.
    std::vector<std::size_t> next(sliceCount * buckets, 0);
    runGuarded(run, sliceCount, [&](std::size_t s, ComparisonBudget& own) {
      std::size_t* counts = next.data() + s * buckets;
      for (Entry& e : slice(s)) {
        std::size_t b = emptyBucket;
        if (e.rank == textRank) {
          const Bound item = bound(e);
          b = firstText + dealt(item, common, words, bounds, wordBefore, own);
        }
        e.bucket = static_cast<std::uint16_t>(b);
        ++counts[b];
      }
    });
    // Buckets in order, slices in order within one: a bucket's rows stand in position order.
    std::vector<std::size_t> bucketBegin(buckets + 1);
    std::size_t at = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      bucketBegin[b] = at;
      for (std::size_t s = 0; s < sliceCount; ++s) {
        std::size_t here = next[s * buckets + b];
        next[s * buckets + b] = at;
        at += here;
      }
    }
    bucketBegin[buckets] = at;
    // Each text row's key word past its bucket's shared bytes goes beside it, read now while
    // the keys come in pool order: a bucket's sort then fetches keys only for rows that tie.
    std::unique_ptr<std::uint64_t[]> firstWords(new std::uint64_t[bucketBegin[buckets]]);
    adviseLargePages(firstWords.get(), bucketBegin[buckets] * sizeof(std::uint64_t));
    runSlices(run, sliceCount, [&](std::size_t s) {
      std::size_t* to = next.data() + s * buckets;
      for (const Entry& e : slice(s)) {
        const std::size_t at = to[e.bucket]++;
        const auto id = static_cast<std::uint32_t>(e.key);
        area[at] = std::uint64_t{e.position} << 32 | id;
        if (e.bucket != emptyBucket) firstWords[at] = keyWord(pool_.key(e.position, id), shared[e.bucket - firstText]);
      }
    });
    runGuarded(run, buckets, [&](std::size_t b, ComparisonBudget& own) {
      const std::uint64_t* from = area + bucketBegin[b];
      const std::size_t size = bucketBegin[b + 1] - bucketBegin[b];
      auto item = [](std::uint64_t packed) {
        return TextItem{0, static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
      };
      std::vector<TextItem> items;
      if (b == emptyBucket) {
        // In position order already, and perhaps most rows: a piece at a time.
        for (std::size_t done = 0; done < size; done += emptyPiece) {
          items.clear();
          for (std::size_t i = done; i < std::min(size, done + emptyPiece); ++i) items.push_back(item(from[i]));
          write(bucketBegin[b] + done, items.data(), items.data() + items.size());
        }
        return;
      }
      const std::size_t offset = shared[b - firstText];
      const std::uint64_t* word = firstWords.get() + bucketBegin[b];
      items.resize(size);
      for (std::size_t i = 0; i < size; ++i) {
        items[i] = item(from[i]);
        items[i].word = word[i];
      }
      sortBucket(items.data(), items.data() + size, offset, own);
      write(bucketBegin[b], items.data(), items.data() + size);
    });
  }

 private:
  // Buckets of about this many rows fit the caches of a core while they are sorted.
  static constexpr std::size_t rowsPerBucket = 4096;
  static constexpr std::size_t maxBuckets = 2048;
  static constexpr std::size_t samplesPerBucket = 8;
  static constexpr std::size_t emptyPiece = 4096;

  std::string_view key(const TextItem& item) const { return pool_.key(item.position, item.id); }

  // A splitter or a row being dealt: its key, and the key's first word.
  struct Bound {
    std::uint64_t word;
    std::string_view key;
    std::uint32_t position;
    std::uint32_t id;
  };

  // How many splitters come before the row.
  template <typename WordBefore>
  std::size_t dealt(const Bound& item, std::string_view common, const std::vector<std::uint64_t>& words,
                    const std::vector<Bound>& bounds, WordBefore wordBefore, ComparisonBudget& budget) const {
    const std::size_t n = std::min(item.key.size(), common.size());
    int order = n == 0 ? 0 : std::memcmp(item.key.data(), common.data(), n);
    if (order == 0 && item.key.size() < common.size()) order = -1;
    if (order != 0) return (order < 0) == ascending ? 0 : words.size();
    // By words past the common bytes, then among the splitters of the same word.
    const std::uint64_t word = keyWord(item.key, common.size());
    auto low =
        static_cast<std::size_t>(std::lower_bound(words.begin(), words.end(), word, wordBefore) - words.begin());
    auto high = static_cast<std::size_t>(std::upper_bound(words.begin() + static_cast<std::ptrdiff_t>(low), words.end(),
                                                          word, wordBefore) -
                                         words.begin());
    // Splitters of the same word (keys sharing long beginnings): by their next words, while
    // the row's key goes on. Those left share all the row's bytes so far.
    for (std::size_t offset = common.size() + 8; high - low > 1 && offset < item.key.size(); offset += 8) {
      const std::uint64_t next = keyWord(item.key, offset);
      auto wordAt = [&](std::size_t i) { return keyWord(bounds[i].key, offset); };
      std::size_t first = low, last = high;
      while (first < last) {
        std::size_t middle = (first + last) / 2;
        if (wordBefore(wordAt(middle), next)) {
          first = middle + 1;
        } else {
          last = middle;
        }
      }
      low = first;
      last = high;
      while (first < last) {
        std::size_t middle = (first + last) / 2;
        if (wordBefore(next, wordAt(middle))) {
          last = middle;
        } else {
          first = middle + 1;
        }
      }
      high = first;
    }
    while (low < high) {
      std::size_t middle = (low + high) / 2;
      budget.spend();
      if (before(bounds[middle], item)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

  Bound bound(const Entry& e) const {
    const auto id = static_cast<std::uint32_t>(e.key);
    std::string_view k = pool_.key(e.position, id);
    return {keyWord(k, 0), k, e.position, id};
  }

  bool before(const Bound& a, const Bound& b) const {
    if (a.word != b.word) return ascending ? a.word < b.word : a.word > b.word;
    if (!pool_.sameKeyId(a.position, a.id, b.position, b.id)) {
      int order = a.key.compare(b.key);
      if (order == 0 && !pool_.whole()) {
        order = text::compare(pool_.text(a.position, a.id), pool_.text(b.position, b.id));
      }
      if (order != 0) return ascending ? order < 0 : order > 0;
    }
    return a.position < b.position;
  }

  // Slices with a budget of their own each; a stop seen in any is thrown once all have ended.
  void runGuarded(const RunSlices& run, std::size_t count,
                  const std::function<void(std::size_t, ComparisonBudget&)>& slice) const {
    std::atomic<bool> cancelled = false;
    runSlices(run, count, [&](std::size_t i) {
      if (cancelled.load(std::memory_order_relaxed)) return;
      ComparisonBudget own{stop_};
      try {
        slice(i, own);
      } catch (const SortCancelled&) {
        cancelled = true;
      }
    });
    if (cancelled) throw SortCancelled{};
  }

  // Up to buckets - 1 splitters, from text rows picked by a fixed sequence so that every run
  // sorts alike.
  std::vector<Bound> pickSplitters(std::size_t sliceCount, const Slice& slice,
                                   const std::vector<std::size_t>& sliceBegin, std::size_t buckets,
                                   ComparisonBudget& budget) const {
    if (buckets < 2) return {};
    std::vector<Bound> sample;
    const std::size_t wanted = buckets * samplesPerBucket;
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (std::size_t tries = 0; sample.size() < wanted && tries < 4 * wanted; ++tries) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      std::size_t i = (state >> 16) % sliceBegin.back();
      auto s =
          static_cast<std::size_t>(std::upper_bound(sliceBegin.begin(), sliceBegin.end(), i) - sliceBegin.begin()) - 1;
      s = std::min(s, sliceCount - 1);
      const Entry& e = slice(s)[i - sliceBegin[s]];
      if (e.rank == textRank) sample.push_back(bound(e));
    }

    std::sort(sample.begin(), sample.end(), [&](const Bound& a, const Bound& b) {
      budget.spend();
      return before(a, b);
    });
    std::vector<Bound> splitters;
    for (std::size_t b = 1; b < buckets; ++b) {
      std::size_t i = b * sample.size() / buckets;
      if (i >= sample.size()) break;
      // A row picked twice would only make an empty bucket.
      if (splitters.empty() || splitters.back().position != sample[i].position) splitters.push_back(sample[i]);
    }
    return splitters;
  }

  static void sortByWord(TextItem* first, TextItem* last, ComparisonBudget& budget) {
    std::sort(first, last, [&budget](const TextItem& a, const TextItem& b) {
      budget.spend();
      if (a.word != b.word) return ascending ? a.word < b.word : a.word > b.word;
      return a.position < b.position;
    });
  }

  // Sorts by the key words from offset on, those at offset already in place; rows whose words
  // tie are sorted again by their next words, so that comparisons stay on integers and each key
  // is fetched once a round.
  void sortBucket(TextItem* first, TextItem* last, std::size_t offset, ComparisonBudget& budget) const {
    struct Run {
      TextItem* first;
      TextItem* last;
      std::size_t offset;
    };
    std::vector<Run> runs;
    auto sortRun = [&](const Run& run) {
      sortByWord(run.first, run.last, budget);
      for (TextItem* i = run.first; i != run.last;) {
        TextItem* j = i + 1;
        while (j != run.last && j->word == i->word) ++j;
        if (j - i > 1) runs.push_back({i, j, run.offset + 8});
        i = j;
      }
    };
    sortRun({first, last, offset});
    while (!runs.empty()) {
      Run run = runs.back();
      runs.pop_back();
      const TextItem& one = *run.first;
      // A key with its text, where the key is first-level only.
      std::string_view oneStored = pool_.stored(one.position, one.id);
      bool identical = std::all_of(run.first + 1, run.last, [&](const TextItem& i) {
        return pool_.sameKeyId(i.position, i.id, one.position, one.id) || pool_.stored(i.position, i.id) == oneStored;
      });
      if (identical) continue;  // equal texts keep their incoming order
      if (!pool_.whole()) {
        std::string_view oneKey = key(one);
        if (std::all_of(run.first + 1, run.last, [&](const TextItem& i) { return key(i) == oneKey; })) {
          sortByText(run.first, run.last, budget);
          continue;
        }
      }
      bool anyLeft = false;
      for (TextItem* item = run.first; item != run.last; ++item) {
        std::string_view k = key(*item);
        anyLeft |= k.size() > run.offset;
        item->word = keyWord(k, run.offset);
      }
      if (anyLeft) {
        sortRun(run);
      } else {
        // Keys equal but for trailing zero bytes: the shorter is a prefix, so it comes first.
        for (TextItem* item = run.first; item != run.last; ++item) item->word = key(*item).size();
        sortByWord(run.first, run.last, budget);
      }
    }
  }

  // Rows of equal first-level keys, by compare() of their texts, then by position.
  void sortByText(TextItem* first, TextItem* last, ComparisonBudget& budget) const {
    std::vector<std::pair<std::string_view, TextItem>> rows;
    rows.reserve(static_cast<std::size_t>(last - first));
    for (TextItem* i = first; i != last; ++i) rows.emplace_back(pool_.text(i->position, i->id), *i);
    std::sort(rows.begin(), rows.end(), [&budget](const auto& a, const auto& b) {
      budget.spend();
      int order = text::compare(a.first, b.first);
      if (order != 0) return ascending ? order < 0 : order > 0;
      return a.second.position < b.second.position;
    });
    for (const auto& row : rows) *first++ = row.second;
  }

  const KeyPool& pool_;
  std::stop_token stop_;
};

constexpr int rankCount = 6;

// Prepared cells of one column. When the keys cannot give CellValue's order exactly (see
// finish()), `exact` is false and the caller sorts the cells themselves.
class SortKeys {
 public:
  SortKeys(std::size_t count, bool primaryKeys) : primaryKeys_(primaryKeys) {
    entries_.reserve(count);
    adviseLargePages(entries_.data(), count * sizeof(Entry));
  }

  // A text whose first-level key needs the collator was met: the column takes whole keys.
  bool needsWholeKeys() const { return needsWholeKeys_; }

  void add(std::uint32_t position, const CellValue& cell);
  // Makes the keys put off while texts shared ids, part by part; then the keys of all parts.
  // None when a part needs whole keys after all.
  static std::optional<KeyPool> keyPool(std::vector<std::unique_ptr<SortKeys>>& parts, std::int64_t sliceRows,
                                        const RunSlices& run);
  // The entries of consecutive slices of the rows, read apart, as one would have read them all;
  // the parts keep their keys and lose their entries.
  static SortKeys join(std::vector<std::unique_ptr<SortKeys>>& parts, const RunSlices& run);
  // Writes the rows in order into sorted, of their count, when the parts hold texts and empty
  // cells only; false otherwise.
  static bool sortTextColumn(std::vector<std::unique_ptr<SortKeys>>& parts, const KeyPool& pool, const RowList& rows,
                             bool ascending, ComparisonBudget& budget, const RunSlices& run, RowList& sorted);
  // Writes the rows in order into sorted, of their count, when the parts hold texts and empty
  // cells only, and few different texts; false otherwise, leaving the parts as they were.
  static bool sortByTextRank(std::vector<std::unique_ptr<SortKeys>>& parts, const RowList& rows, bool ascending,
                             const RunSlices& run, RowList& sorted);
  void finish();
  bool exact() const { return exact_; }

  // Ranks are grouped without comparisons, a pass for each rank present; each group is then
  // sorted by key alone, texts through area, which holds a word for each entry at least.
  void sort(const KeyPool& pool, bool ascending, ComparisonBudget& budget, const RunSlices& run, std::uint64_t* area) {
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
        sortTexts(pool, first, last, ascending, budget, run, area);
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

  std::uint32_t textKeyId(std::string_view text);
  void appendKey(std::string_view text);
  // Makes the keys of the texts that share ids, put off until they are needed: a column of few
  // texts is ranked by the different texts of all parts, each keyed once.
  void keySharedTexts();
  static void sortTexts(const KeyPool& pool, Iterator first, Iterator last, bool ascending, ComparisonBudget& budget,
                        const RunSlices& run, std::uint64_t* area);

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
  std::vector<std::uint64_t> keyEnds_;  // end of each id's key in pool_
  // While ids are shared: each text under its key id, its key made by keySharedTexts, and the
  // rows holding it.
  TextIds idOfText_;
  std::vector<std::uint32_t> rowsOfId_;
  bool sharingIds_ = true;
  bool poolSized_ = false;
  bool primaryKeys_;
  bool needsWholeKeys_ = false;
  std::size_t textCount_ = 0;
};

std::uint32_t SortKeys::textKeyId(std::string_view text) {
  ++textCount_;
  if (sharingIds_) {
    bool added = false;
    std::uint32_t id = idOfText_.idOf(text, added);
    if (!added) {
      ++rowsOfId_[id];
      return id;
    }
    rowsOfId_.push_back(1);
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
    adviseLargePages(pool_.data(), pool_.capacity());
    keyEnds_.reserve(entries_.capacity());
    adviseLargePages(keyEnds_.data(), keyEnds_.capacity() * sizeof(std::uint64_t));
    poolSized_ = true;
  }
  appendKey(text);
  return id;
}

void SortKeys::appendKey(std::string_view text) {
  const std::size_t start = pool_.size();
  if (!primaryKeys_) {
    text::appendSortKey(text, pool_);
    keyEnds_.push_back(pool_.size());
    return;
  }
  // A first-level key of a text this long could not give its length in the end's top bits.
  constexpr std::size_t longestText = 1024;
  if (text.size() > longestText || !text::appendPrimaryKey(text, pool_)) {
    needsWholeKeys_ = true;
    keyEnds_.push_back(pool_.size());
    return;
  }
  const std::uint64_t keyLength = pool_.size() - start;
  pool_.append(text);
  keyEnds_.push_back(pool_.size() | keyLength << KeyPool::keyLengthShift);
}

void SortKeys::keySharedTexts() {
  for (auto id = static_cast<std::uint32_t>(keyEnds_.size()); id < idOfText_.size(); ++id) {
    appendKey(idOfText_.textOf(id));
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
    case K::text: e = {textKeyId(cell.string()), position, textRank, 0}; break;
  }
  entries_.push_back(e);
  ranksPresent_ |= 1u << e.rank;
}

std::optional<KeyPool> SortKeys::keyPool(std::vector<std::unique_ptr<SortKeys>>& parts, std::int64_t sliceRows,
                                         const RunSlices& run) {
  runSlices(run, parts.size(), [&](std::size_t i) { parts[i]->keySharedTexts(); });
  std::vector<KeyPool::Part> pools;
  for (const auto& part : parts) {
    if (part->needsWholeKeys_) return std::nullopt;
    pools.push_back({part->pool_, part->keyEnds_.data()});
  }
  bool primary = !parts.empty() && parts.front()->primaryKeys_;
  return KeyPool(std::move(pools), sliceRows, !primary);
}

SortKeys SortKeys::join(std::vector<std::unique_ptr<SortKeys>>& parts, const RunSlices& run) {
  std::vector<std::size_t> entryBase(parts.size() + 1, 0);
  SortKeys all(0, false);
  all.sharingIds_ = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const SortKeys& part = *parts[i];
    entryBase[i + 1] = entryBase[i] + part.entries_.size();
    all.ranksPresent_ |= part.ranksPresent_;
    all.exact_ &= part.exact_;
    all.anyIntegerOutsideDouble_ |= part.anyIntegerOutsideDouble_;
    all.anyInvalidDate_ |= part.anyInvalidDate_;
    all.textCount_ += part.textCount_;
  }
  all.entries_.resize(entryBase.back());
  runSlices(run, parts.size(), [&](std::size_t i) {
    std::vector<Entry>& own = parts[i]->entries_;
    std::copy(own.begin(), own.end(), all.entries_.begin() + static_cast<std::ptrdiff_t>(entryBase[i]));
    std::vector<Entry>().swap(own);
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

// Text entries, of all parts, hold key ids of their own parts.
void SortKeys::sortTexts(const KeyPool& pool, Iterator first, Iterator last, bool ascending, ComparisonBudget& budget,
                         const RunSlices& run, std::uint64_t* area) {
  std::span<Entry> entries(std::to_address(first), std::to_address(last));
  RowSlices slices(static_cast<std::int64_t>(entries.size()));
  auto slice = [&](std::size_t s) {
    return entries.subspan(static_cast<std::size_t>(slices.begin(s)),
                           static_cast<std::size_t>(slices.end(s) - slices.begin(s)));
  };
  auto write = [&](std::size_t at, const TextItem* item, const TextItem* end) {
    for (Entry* to = std::to_address(first) + at; item != end; ++item) *to++ = {item->id, item->position, textRank, 0};
  };
  if (ascending) {
    TextRowSort<true>(pool, budget.stop).sort(slices.count(), slice, area, budget, run, write);
  } else {
    TextRowSort<false>(pool, budget.stop).sort(slices.count(), slice, area, budget, run, write);
  }
}

// Each part is a slice of its own, whose entries stand in position order.
bool SortKeys::sortTextColumn(std::vector<std::unique_ptr<SortKeys>>& parts, const KeyPool& pool, const RowList& rows,
                              bool ascending, ComparisonBudget& budget, const RunSlices& run, RowList& sorted) {
  constexpr unsigned textOrEmpty = 1u << textRank | 1u << emptyRank;
  for (const auto& part : parts) {
    if ((part->ranksPresent_ & ~textOrEmpty) != 0) return false;
  }
  auto slice = [&](std::size_t s) { return std::span<Entry>(parts[s]->entries_); };
  // The sorted rows' own list: each bucket's rows take the place of its words.
  auto* area = reinterpret_cast<std::uint64_t*>(sorted.data());
  auto write = [&](std::size_t at, const TextItem* item, const TextItem* end) {
    const std::int64_t* from = rows.data();
    constexpr std::ptrdiff_t ahead = 8;
    for (std::int64_t* to = sorted.data() + at; item != end; ++item) {
      if (end - item > ahead) __builtin_prefetch(from + item[ahead].position);
      *to++ = from[item->position];
    }
  };
  if (ascending) {
    TextRowSort<true>(pool, budget.stop).sort(parts.size(), slice, area, budget, run, write);
  } else {
    TextRowSort<false>(pool, budget.stop).sort(parts.size(), slice, area, budget, run, write);
  }
  return true;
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
// none when stop was seen. First-level keys stop at the first text that needs whole keys. The list for the sorted rows is made meanwhile, in a slice of its
// own: filling a list of millions of rows with zeros on one thread, after the keys, would hold up
// what follows them.
std::optional<std::vector<std::unique_ptr<SortKeys>>> makeKeys(const RecordTable& table, const RowList& rows,
                                                               const RowSlices& slices, std::int64_t column,
                                                               bool primaryKeys, const std::stop_token& stop,
                                                               const RunSlices& run, RowList& sorted) {
  std::vector<std::unique_ptr<SortKeys>> parts(slices.count());
  std::atomic<bool> stopped = false;
  std::atomic<bool> wholeNeeded = false;
  runSlices(run, slices.count() + 1, [&](std::size_t slice) {
    if (slice == 0) {
      sorted.reserve(rows.size());
      adviseLargePages(sorted.data(), rows.size() * sizeof(std::int64_t));
      sorted.resize(rows.size());
      return;
    }
    std::size_t i = slice - 1;
    parts[i] = std::make_unique<SortKeys>(static_cast<std::size_t>(slices.end(i) - slices.begin(i)), primaryKeys);
    SortKeys& part = *parts[i];
    CellValue cell;
    for (auto p = static_cast<std::size_t>(slices.begin(i)); p < static_cast<std::size_t>(slices.end(i)); ++p) {
      if (stopped.load(std::memory_order_relaxed) || stopSeenAt(p, stop)) {
        stopped = true;
        return;
      }
      if (wholeNeeded.load(std::memory_order_relaxed)) return;
      table.cellInto(rows[p], column, cell);
      part.add(static_cast<std::uint32_t>(p), cell);
      if (part.needsWholeKeys()) wholeNeeded = true;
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
  const RowSlices slices(static_cast<std::int64_t>(rows.size()));
  const std::int64_t sliceRows = slices.count() > 1 ? slices.begin(1) : slices.end(0) + 1;
  // First-level keys cost a fraction of whole ones; a column with a text they can't key takes
  // whole keys instead.
  for (bool primaryKeys : {true, false}) {
    auto parts = makeKeys(table, rows, slices, column, primaryKeys, budget.stop, run, sorted);
    if (!parts) return std::nullopt;
    if (std::any_of(parts->begin(), parts->end(), [](const auto& part) { return part->needsWholeKeys(); })) continue;
    if (SortKeys::sortByTextRank(*parts, rows, ascending, run, sorted)) break;
    const std::optional<KeyPool> pool = SortKeys::keyPool(*parts, sliceRows, run);
    if (!pool) continue;
    if (!SortKeys::sortTextColumn(*parts, *pool, rows, ascending, budget, run, sorted)) {
      SortKeys keys = SortKeys::join(*parts, run);
      keys.finish();
      if (!keys.exact()) {
        parts.reset();
        RowList().swap(sorted);
        return sortCells(table, rows, column, ascending, budget);
      }
      keys.sort(*pool, ascending, budget, run, reinterpret_cast<std::uint64_t*>(sorted.data()));
      keys.rowsInOrder(rows, sorted, run);
    }
    break;
  }
  if (run) releaseFreedPages();
  return sorted;
}

}  // namespace vx::query
