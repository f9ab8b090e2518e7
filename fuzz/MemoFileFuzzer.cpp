// A memo file alone, read in each of the three layouts: every block the file can hold is asked
// for as text and as binary, bounded and unbounded by a next start, and as an .smt block with
// lengths around what is left.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "VellumrixKit/DBF/MemoFile.h"

namespace {

void check(const std::optional<vx::MemoFile::Content>& content, std::string_view data) {
  if (!content || content->kind != vx::MemoFile::Content::Kind::text) return;
  // A text is a view into the memo file's own bytes, never longer than the limit.
  const auto* begin = content->text.data();
  if (content->text.size() > static_cast<std::size_t>(vx::MemoFile::textLimit)) std::abort();
  if (!content->text.empty() && (begin < data.data() || begin + content->text.size() > data.data() + data.size()))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const auto style : {vx::MemoFile::Style::dbt, vx::MemoFile::Style::fpt, vx::MemoFile::Style::smt}) {
    const auto memo = vx::MemoFile::open(vx::FileBytes(bytes), style);
    if (!memo) continue;
    if (memo->blockSize() <= 0) std::abort();
    const auto view = memo->data();
    // Blocks beyond the end, and a few negative and huge numbers, must read as none.
    const std::int64_t blocks = std::min<std::int64_t>(static_cast<std::int64_t>(size) / memo->blockSize() + 2, 1024);
    for (std::int64_t block = -1; block <= blocks; ++block) {
      for (const bool isText : {true, false}) {
        check(memo->readBlock(block, isText, std::nullopt), view);
        check(memo->readBlock(block, isText, block + 1), view);
        check(memo->readBlock(block, isText, block - 1), view);
      }
      const auto left = static_cast<std::int64_t>(size) - block * memo->blockSize();
      for (const std::int64_t length : {std::int64_t{-1}, std::int64_t{0}, left - 1, left, left + 1})
        for (const std::int64_t type : {0, 1, 2}) check(memo->readSIXBlock(block, length, type), view);
    }
    for (const std::int64_t block : {INT64_MAX, INT64_MAX / 2, INT64_MIN}) {
      check(memo->readBlock(block, true, INT64_MAX), view);
      check(memo->readSIXBlock(block, INT64_MAX, 1), view);
    }
  }
  return 0;
}
