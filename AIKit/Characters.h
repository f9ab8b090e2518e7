#pragma once
// Walking a text by user-perceived characters, with the properties of a character taken from
// its first code point (a letter with an accent is a letter; CR LF is a line break).

#include <cstddef>
#include <string_view>
#include <vector>

namespace vx::ai::detail {

class Characters {
 public:
  explicit Characters(std::string_view text);

  std::size_t size() const { return bounds_.size() - 1; }
  std::string_view operator[](std::size_t i) const { return text_.substr(bounds_[i], bounds_[i + 1] - bounds_[i]); }
  std::size_t begin(std::size_t i) const { return bounds_[i]; }
  std::size_t end(std::size_t i) const { return bounds_[i + 1]; }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
  std::vector<std::size_t> bounds_;
};

char32_t firstCodePoint(std::string_view character);
bool isWhitespace(std::string_view character);
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isUppercase(std::string_view character);

}  // namespace vx::ai::detail
