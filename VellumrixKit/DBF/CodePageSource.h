/*
 * Keeps how a table's code page was determined, with the header byte carried along only when that
 * byte decided it and zero from the factories otherwise.
 */
#pragma once

#include <cstdint>
#include <functional>

namespace vx {

// Where a table's code page came from.
struct CodePageSource {
  enum class Kind { languageDriver, cpgFile, guessed, chosen };
  Kind kind = Kind::guessed;
  std::uint8_t languageDriver = 0;  // the header byte, for Kind::languageDriver only

  static CodePageSource fromLanguageDriver(std::uint8_t byte) { return {Kind::languageDriver, byte}; }
  static CodePageSource cpgFile() { return {Kind::cpgFile, 0}; }
  static CodePageSource guessed() { return {Kind::guessed, 0}; }
  static CodePageSource chosen() { return {Kind::chosen, 0}; }

  friend bool operator==(const CodePageSource&, const CodePageSource&) = default;
};

}  // namespace vx

template <>
struct std::hash<vx::CodePageSource> {
  // A languageDriver byte hashes to itself, 0 to 255, while the other kinds start at 0x100, so
  // cpgFile gives 0x101 and cannot collide with a byte.
  std::size_t operator()(const vx::CodePageSource& s) const noexcept {
    return s.kind == vx::CodePageSource::Kind::languageDriver ? s.languageDriver
                                                              : 0x100 + static_cast<std::size_t>(s.kind);
  }
};
