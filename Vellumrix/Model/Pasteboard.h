#pragma once
// The general pasteboard (the clipboard): Copy Row puts one plain text on it. The program's
// adapter uses QClipboard; tests use MemoryPasteboard.

#include <optional>
#include <string>

namespace vx {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // Clears the pasteboard and puts `text` (UTF-8) on it as plain text.
  virtual void setText(const std::string& text) = 0;
};

class MemoryPasteboard final : public Pasteboard {
 public:
  void setText(const std::string& value) override {
    text = value;
    ++writes;
  }
  std::optional<std::string> text;
  int writes = 0;
};

}  // namespace vx
