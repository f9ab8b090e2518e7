/*
 * Records one piece of damage as a small comparable value. Factories fill two shared numbers or
 * one string, and accessors read these slots back under names that fit the kind. An accessor does
 * not check the kind, so a caller looks at kind() first: used() on a countStale note returns its
 * found count.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx {

// Damage worked around while reading a table, kept with the table. Payloads are named by the
// accessors of each kind; unused ones stay 0 or empty.
class DBFNote {
 public:
  enum class Kind {
    truncated,
    countMissing,
    memoMissing,
    memoNeedsAccess,
    codePageUnavailable,
    recordLengthFixed,
    countStale,
    fieldsLongerThanRecord
  };

  static DBFNote truncated(std::int64_t promised, std::int64_t found) { return {Kind::truncated, promised, found}; }
  static DBFNote countMissing(std::int64_t found) { return {Kind::countMissing, 0, found}; }
  static DBFNote memoMissing(std::string expected) { return {Kind::memoMissing, std::move(expected)}; }
  static DBFNote memoNeedsAccess(std::string expected) { return {Kind::memoNeedsAccess, std::move(expected)}; }
  static DBFNote codePageUnavailable(std::int64_t codePage) { return {Kind::codePageUnavailable, codePage, 0}; }
  static DBFNote recordLengthFixed(std::int64_t header, std::int64_t used) {
    return {Kind::recordLengthFixed, header, used};
  }
  static DBFNote countStale(std::int64_t header, std::int64_t found) { return {Kind::countStale, header, found}; }
  // Carries no payload, so two such notes are equal; DBFTable relies on this to erase the note by
  // value once it has repaired the record length.
  static DBFNote fieldsLongerThanRecord() { return {Kind::fieldsLongerThanRecord, 0, 0}; }

  Kind kind() const { return kind_; }
  std::int64_t promised() const { return first_; }           // truncated
  std::int64_t header() const { return first_; }             // recordLengthFixed, countStale
  std::int64_t codePage() const { return first_; }           // codePageUnavailable
  std::int64_t found() const { return second_; }             // truncated, countMissing, countStale
  std::int64_t used() const { return second_; }              // recordLengthFixed
  const std::string& expected() const { return expected_; }  // memoMissing, memoNeedsAccess

  friend bool operator==(const DBFNote&, const DBFNote&) = default;

 private:
  // Private, so that each kind is built by its factory with the payload in the slots its accessors
  // read.
  DBFNote(Kind kind, std::int64_t first, std::int64_t second) : kind_(kind), first_(first), second_(second) {}
  DBFNote(Kind kind, std::string expected) : kind_(kind), expected_(std::move(expected)) {}

  Kind kind_;
  // The string constructor sets neither number; these zeros keep equality and hash defined for
  // memo notes.
  std::int64_t first_ = 0;
  std::int64_t second_ = 0;
  std::string expected_;
};

}  // namespace vx

template <>
struct std::hash<vx::DBFNote> {
  std::size_t operator()(const vx::DBFNote& n) const noexcept;
};
