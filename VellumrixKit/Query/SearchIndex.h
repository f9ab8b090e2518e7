#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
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
class SearchIndex {
 public:
  static constexpr std::size_t maxRowText = std::size_t{64} << 10;

  // The index, or none when stop is requested (looked at before rows 0, 4096, 8192, ...). Slices
  // of rows are read through run, perhaps at once; the index is the same however they ran.
  static std::optional<SearchIndex> make(const RecordTable& table, std::stop_token stop, const RunSlices& run = {});
  // The same without looking for cancellation.
  static SearchIndex build(const RecordTable& table, const RunSlices& run = {});

  SearchIndex(const SearchIndex& other);
  SearchIndex(SearchIndex&&) = default;
  SearchIndex& operator=(const SearchIndex& other);
  SearchIndex& operator=(SearchIndex&&) = default;

  std::int64_t count() const { return static_cast<std::int64_t>(offsets_.size()) - 1; }
  std::string_view text(std::int64_t row) const {
    return allText().substr(offsets_[row], offsets_[row + 1] - offsets_[row]);
  }
  // Every row's text, back to back; row r runs from offsets()[r] to offsets()[r + 1].
  std::string_view allText() const { return {text_.get(), textSize_}; }
  const std::vector<std::uint64_t>& offsets() const { return offsets_; }
  // Whether the row's text is only the first part of its folded text.
  bool isCut(std::int64_t row) const {
    return !cutRows_.empty() && std::binary_search(cutRows_.begin(), cutRows_.end(), row);
  }

  friend bool operator==(const SearchIndex& a, const SearchIndex& b);

 private:
  SearchIndex() = default;
  static std::optional<SearchIndex> buildLookingAt(const RecordTable& table, const std::stop_token* stop,
                                                   const RunSlices& run);

  // One buffer and one offset a row keep the index near the size of the folded text itself.
  std::unique_ptr<char[]> text_;
  std::size_t textSize_ = 0;
  std::vector<std::uint64_t> offsets_{0};
  // Ascending.
  std::vector<std::int64_t> cutRows_;
};

}  // namespace vx
