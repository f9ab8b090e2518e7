#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VellumrixKit/Query/RunSlices.h"
#include "VellumrixKit/Table/RecordTable.h"

namespace vx {

// For each row of a table, the core texts of its cells joined with U+001F, then folded. Built
// once per grid so that a search tests prepared text and decodes no cell.
//
// A row keeps at most maxRowText bytes of its folded text: many records may name one large memo
// block, and whole copies of it would outgrow any memory. Such rows are marked as cut, and the
// search reads their cells again when the kept part alone does not match.
//
// Rows are held in blocks of at most blockText bytes, a row never split between two, so that a
// search can read the index block by block. A packed index holds each block compressed: about a
// third of the memory, for a search that unpacks every block it reads.
class SearchIndex {
 public:
  static constexpr std::size_t maxRowText = std::size_t{64} << 10;
  static constexpr std::size_t blockText = std::size_t{64} << 10;

  // The index, or none when stop is requested (looked at before rows 0, 4096, 8192, ...). Slices
  // of rows are read through run, perhaps at once; the index is the same however they ran.
  static std::optional<SearchIndex> make(const RecordTable& table, std::stop_token stop, const RunSlices& run = {});
  // The same without looking for cancellation.
  static SearchIndex build(const RecordTable& table, const RunSlices& run = {});

  // The same texts with every block packed, or none when stop is requested.
  std::optional<SearchIndex> packed(std::stop_token stop, const RunSlices& run = {}) const;
  bool isPacked() const { return packed_; }

  std::int64_t count() const { return static_cast<std::int64_t>(ends_.size()); }
  std::string text(std::int64_t row) const;
  // The size of every row's text together.
  std::size_t textSize() const { return textSize_; }
  // Whether the row's text is only the first part of its folded text.
  bool isCut(std::int64_t row) const {
    return !cutRows_.empty() && std::binary_search(cutRows_.begin(), cutRows_.end(), row);
  }

  std::size_t blockCount() const { return blocks_.size(); }
  std::int64_t blockFirstRow(std::size_t block) const { return blocks_[block].firstRow; }
  std::int64_t blockEndRow(std::size_t block) const {
    return block + 1 < blocks_.size() ? blocks_[block + 1].firstRow : count();
  }
  std::size_t blockOf(std::int64_t row) const;
  // Where each of the block's rows ends in the block's text.
  std::span<const std::uint32_t> blockEnds(std::size_t block) const {
    return std::span(ends_).subspan(static_cast<std::size_t>(blockFirstRow(block)),
                                    static_cast<std::size_t>(blockEndRow(block) - blockFirstRow(block)));
  }

  // Reads the texts of blocks. One thread's own: unpacking needs room of its own.
  class Reader {
   public:
    explicit Reader(const SearchIndex& index);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // Valid until another block is read.
    std::string_view block(std::size_t block);
    std::string_view row(std::int64_t row);

   private:
    std::string_view read(std::size_t block);

    const SearchIndex& index_;
    std::unique_ptr<char[]> buffer_;
    void* context_ = nullptr;
    std::size_t last_ = SIZE_MAX;
    std::string_view lastText_;
  };

  // Equal when every row's text and cut mark are, packed or not.
  friend bool operator==(const SearchIndex& a, const SearchIndex& b);

 // Where a block's rows are held.
  struct Block {
    std::int64_t firstRow = 0;
    std::uint32_t chunk = 0;
    std::size_t start = 0;  // in the chunk
    std::uint32_t textSize = 0;
    std::uint32_t storedSize = 0;  // the text's own size when not packed
  };

 private:
  SearchIndex() = default;
  static std::optional<SearchIndex> buildLookingAt(const RecordTable& table, const std::stop_token* stop,
                                                   const RunSlices& run);

  // One chunk per slice of the build, each holding its blocks back to back: the slices' texts
  // become the index as they are, never joined into one copy.
  std::vector<std::string> chunks_;
  std::vector<Block> blocks_;
  // Per row: where its text ends in its block's text. Four bytes a row instead of eight.
  std::vector<std::uint32_t> ends_;
  std::size_t textSize_ = 0;
  bool packed_ = false;
  // Ascending.
  std::vector<std::int64_t> cutRows_;
};

}  // namespace vx
