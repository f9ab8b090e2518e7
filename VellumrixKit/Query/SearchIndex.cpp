#include "VellumrixKit/Query/SearchIndex.h"

#include <atomic>
#include <cstring>

#include <zstd.h>

#include "TextKit/Text.h"
#include "VellumrixKit/Query/QueryText.h"

namespace vx {
namespace {

using Block = SearchIndex::Block;

// Rows read before the text's final size is guessed from them.
constexpr std::int64_t sampleRows = 1024;

// The longest prefix of at most limit bytes that ends at a UTF-8 character boundary.
std::size_t utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

// The texts of one slice of rows: the index's chunk for them, cut into blocks.
struct Part {
  std::string text;
  std::vector<Block> blocks;
  std::vector<std::int64_t> cutRows;
};

// Fills part with rows [begin, end), and ends with where each row's text ends in its block;
// false when stop was seen.
bool fillPart(const RecordTable& table, std::int64_t begin, std::int64_t end, const std::stop_token* stop, Part& part,
              std::uint32_t* ends) {
  auto columnCount = static_cast<std::int64_t>(table.columns().size());
  CellValue cell;
  std::string row;
  std::string& text = part.text;
  std::size_t blockStart = 0;
  for (std::int64_t r = begin; r < end; ++r) {
    if (stop && query::stopSeenAt(static_cast<std::size_t>(r), *stop)) return false;
    if (r - begin == sampleRows) {
      // Growing a large string by doubling copies it and touches every page again; one
      // generous guess, made from the first rows, keeps the copies away.
      auto guess = text.size() / sampleRows * static_cast<std::size_t>(end - begin);
      text.reserve(guess + guess / 8);
    }
    // The row goes into the index as it is and, being ASCII in most tables, is folded there;
    // any other row is folded whole from a copy.
    std::size_t start = text.size();
    query::appendRowText(table, r, columnCount, cell, text);
    if (!text::foldASCIIInPlace(text.data() + start, text.size() - start)) {
      row.assign(text, start);
      text.resize(start);
      text::foldAppend(row, text);
    }
    std::string_view folded = std::string_view(text).substr(start);
    if (folded.size() > SearchIndex::maxRowText) {
      text.resize(start + utf8Prefix(folded, SearchIndex::maxRowText));
      part.cutRows.push_back(r);
    }
    if (part.blocks.empty() || text.size() - blockStart > SearchIndex::blockText) {
      if (!part.blocks.empty()) part.blocks.back().textSize = static_cast<std::uint32_t>(start - blockStart);
      blockStart = start;
      part.blocks.push_back(Block{r, 0, start, 0, 0});
    }
    ends[r] = static_cast<std::uint32_t>(text.size() - blockStart);
  }
  if (!part.blocks.empty()) part.blocks.back().textSize = static_cast<std::uint32_t>(text.size() - blockStart);
  for (Block& block : part.blocks) block.storedSize = block.textSize;
  return true;
}

}  // namespace

std::optional<SearchIndex> SearchIndex::make(const RecordTable& table, std::stop_token stop, const RunSlices& run) {
  return buildLookingAt(table, &stop, run);
}

SearchIndex SearchIndex::build(const RecordTable& table, const RunSlices& run) {
  return *buildLookingAt(table, nullptr, run);
}

std::optional<SearchIndex> SearchIndex::buildLookingAt(const RecordTable& table, const std::stop_token* stop,
                                                       const RunSlices& run) {
  query::RowSlices slices(table.rowCount());
  std::vector<Part> parts(slices.count());
  SearchIndex index;
  index.ends_.resize(static_cast<std::size_t>(std::max<std::int64_t>(table.rowCount(), 0)));
  std::atomic<bool> stopped = false;
  query::runSlices(run, slices.count(), [&](std::size_t i) {
    if (stopped.load(std::memory_order_relaxed)) return;
    if (!fillPart(table, slices.begin(i), slices.end(i), stop, parts[i], index.ends_.data())) stopped = true;
  });
  if (stopped) return std::nullopt;

  index.chunks_.reserve(parts.size());
  for (Part& part : parts) {
    auto chunk = static_cast<std::uint32_t>(index.chunks_.size());
    for (Block& block : part.blocks) {
      block.chunk = chunk;
      index.blocks_.push_back(block);
    }
    index.textSize_ += part.text.size();
    index.chunks_.push_back(std::move(part.text));
    index.cutRows_.insert(index.cutRows_.end(), part.cutRows.begin(), part.cutRows.end());
  }
  return index;
}

std::optional<SearchIndex> SearchIndex::packed(std::stop_token stop, const RunSlices& run) const {
  if (packed_) return *this;
  SearchIndex packed;
  packed.blocks_ = blocks_;
  packed.chunks_.resize(chunks_.size());
  std::atomic<bool> stopped = false;
  query::runSlices(run, chunks_.size(), [&](std::size_t chunk) {
    if (stopped.load(std::memory_order_relaxed) || stop.stop_requested()) {
      stopped = true;
      return;
    }
    // The chunk's blocks, in order, sit side by side in its text.
    auto first = std::lower_bound(packed.blocks_.begin(), packed.blocks_.end(), chunk,
                                  [](const Block& b, std::size_t c) { return b.chunk < c; });
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    std::string out;
    std::vector<char> room(ZSTD_compressBound(blockText));
    for (auto block = first; block != packed.blocks_.end() && block->chunk == chunk; ++block) {
      const char* text = chunks_[chunk].data() + block->start;
      std::size_t size = ZSTD_compressCCtx(context.get(), room.data(), room.size(), text, block->textSize, 1);
      block->start = out.size();
      if (ZSTD_isError(size) || size >= block->textSize) {
        // Kept as it is: packing would not make it smaller.
        out.append(text, block->textSize);
        block->storedSize = block->textSize;
      } else {
        out.append(room.data(), size);
        block->storedSize = static_cast<std::uint32_t>(size);
      }
    }
    out.shrink_to_fit();
    packed.chunks_[chunk] = std::move(out);
  });
  if (stopped) return std::nullopt;
  packed.ends_ = ends_;
  packed.textSize_ = textSize_;
  packed.packed_ = true;
  packed.cutRows_ = cutRows_;
  return packed;
}

std::size_t SearchIndex::blockOf(std::int64_t row) const {
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                [](std::int64_t r, const Block& block) { return r < block.firstRow; });
  return static_cast<std::size_t>(after - blocks_.begin()) - 1;
}

std::string SearchIndex::text(std::int64_t row) const { return std::string(Reader(*this).row(row)); }

SearchIndex::Reader::Reader(const SearchIndex& index) : index_(index) {}

SearchIndex::Reader::~Reader() { ZSTD_freeDCtx(static_cast<ZSTD_DCtx*>(context_)); }

std::string_view SearchIndex::Reader::block(std::size_t block) {
  if (block == last_) return lastText_;
  last_ = block;
  lastText_ = read(block);
  return lastText_;
}

std::string_view SearchIndex::Reader::row(std::int64_t row) {
  std::size_t block = index_.blockOf(row);
  std::string_view text = this->block(block);
  const auto& ends = index_.ends_;
  std::size_t start = row == index_.blockFirstRow(block) ? 0 : ends[static_cast<std::size_t>(row) - 1];
  return text.substr(start, ends[static_cast<std::size_t>(row)] - start);
}

std::string_view SearchIndex::Reader::read(std::size_t block) {
  const Block& b = index_.blocks_[block];
  std::string_view stored = std::string_view(index_.chunks_[b.chunk]).substr(b.start, b.storedSize);
  if (b.storedSize == b.textSize) return stored;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(std::max(blockText, maxRowText));
  if (!context_) context_ = ZSTD_createDCtx();
  std::size_t size = ZSTD_decompressDCtx(static_cast<ZSTD_DCtx*>(context_), buffer_.get(),
                                         std::max(blockText, maxRowText), stored.data(), stored.size());
  // The index packed this block itself; nothing else can have made it unreadable.
  if (ZSTD_isError(size) || size != b.textSize) return {};
  return {buffer_.get(), size};
}

bool operator==(const SearchIndex& a, const SearchIndex& b) {
  if (a.count() != b.count() || a.cutRows_ != b.cutRows_ || a.textSize_ != b.textSize_) return false;
  SearchIndex::Reader readA(a), readB(b);
  for (std::int64_t row = 0; row < a.count(); ++row) {
    if (readA.row(row) != readB.row(row)) return false;
  }
  return true;
}

}  // namespace vx
