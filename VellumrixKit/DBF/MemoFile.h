#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "VellumrixKit/DBF/FileBytes.h"

namespace vx {

// A table's memo file (.dbt, .fpt or .smt): its bytes with their layout and block size. Gives
// the content of a block when a cell asks for it; nothing is read ahead.
class MemoFile {
 public:
  enum class Style { dbt, fpt, smt };

  // What a block holds: text bytes still in the table's code page (a view into the memo
  // file's bytes), or only the byte count of binary content.
  struct Content {
    enum class Kind { text, binary };
    Kind kind = Kind::text;
    std::string_view text;
    std::int64_t byteCount = 0;

    static Content ofText(std::string_view bytes) { return {Kind::text, bytes, 0}; }
    static Content ofBinary(std::int64_t count) { return {Kind::binary, {}, count}; }
    friend bool operator==(const Content& a, const Content& b) {
      return a.kind == b.kind && (a.kind == Kind::text ? a.text == b.text : a.byteCount == b.byteCount);
    }
  };

  // No text longer than this is given; a longer one is cut.
  static constexpr std::int64_t textLimit = 8'388'608;

  // "dbt", "smt", and anything else as "fpt".
  static Style styleOfExtension(std::string_view extension);
  // None when the bytes are too small for the style's header.
  static std::optional<MemoFile> open(FileBytes data, Style style);

  Style style() const { return style_; }
  std::int64_t blockSize() const { return blockSize_; }
  std::string_view data() const { return data_.view(); }
  const FileBytes& bytes() const { return data_; }
  bool dBase4Layout() const { return dBase4Layout_; }

  // A .dbt or .fpt block. isTextField: the field's type letter is M. nextStart: the next
  // referenced block after this one, which bounds a dBase III text.
  std::optional<Content> readBlock(std::int64_t block, bool isTextField, std::optional<std::int64_t> nextStart) const;
  // An .smt block, with the length and type the record's reference gives.
  std::optional<Content> readSIXBlock(std::int64_t block, std::int64_t length, std::int64_t type) const;

 private:
  MemoFile(FileBytes data, Style style, std::int64_t blockSize, bool dBase4Layout)
      : data_(std::move(data)), style_(style), blockSize_(blockSize), dBase4Layout_(dBase4Layout) {}

  std::optional<Content> readFPT(std::string_view span, bool isTextField) const;
  std::optional<Content> readDBase4(std::string_view span, bool isTextField) const;
  std::optional<Content> readDBase3(std::string_view span, bool reachesEnd, bool isTextField) const;

  FileBytes data_;
  Style style_;
  std::int64_t blockSize_;
  bool dBase4Layout_;
};

}  // namespace vx
