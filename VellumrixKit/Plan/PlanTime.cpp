/*
 * Turns the date-time text of a plan into a day and minutes since midnight, and holds the strict
 * whole-number parser it uses for the clock. The date goes to DayDate without its hyphens and the
 * clock is split at colons. An unreadable date gives none, while a missing clock means midnight.
 */
#include "VellumrixKit/Plan/PlanTime.h"

#include <algorithm>
#include <string>
#include <vector>

#include "TextKit/Text.h"
#include "VellumrixKit/DBF/ByteOrder.h"

namespace vx {
namespace {

bool isASCII(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The first n user-perceived characters, or none when there are fewer. Dates are ASCII, so the
// break iterator runs only for the odd text; the byte after the cut is checked too, because a
// combining mark or the LF of a CR LF would join the nth character.
std::optional<std::string_view> firstCharacters(std::string_view s, std::size_t n) {
  if (isASCII(s.substr(0, n + 1))) {
    if (s.size() < n) return std::nullopt;
    if (s.size() == n || !(s[n - 1] == '\r' && s[n] == '\n')) return s.substr(0, n);
  }
  std::string_view prefix = text::characterPrefix(s, n);
  if (text::characterCount(prefix) < n) return std::nullopt;
  return prefix;
}

// Empty pieces are dropped, so "08::30" splits like "08:30". The views point into s.
std::vector<std::string_view> nonEmptyPieces(std::string_view s, char separator) {
  std::vector<std::string_view> pieces;
  while (!s.empty()) {
    std::size_t at = s.find(separator);
    std::string_view piece = s.substr(0, at);
    if (!piece.empty()) pieces.push_back(piece);
    if (at == std::string_view::npos) break;
    s.remove_prefix(at + 1);
  }
  return pieces;
}

}  // namespace

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // The checks above settle the shape alone; the sign is still in text, and the 64-bit range is
  // left to parseInteger.
  return text::parseInteger(text);
}

std::optional<PlanTime> PlanTime::fromProjectText(std::string_view text) {
  std::string_view t = text::trim(text);
  // Ten characters cover 2024-03-05, which becomes 20240305 below; shorter text is refused.
  auto head = firstCharacters(t, 10);
  if (!head) return std::nullopt;
  std::string compact;
  for (char c : *head) {
    if (c != '-') compact.push_back(c);
  }
  auto day = DayDate::fromYYYYMMDD(compact);
  if (!day) return std::nullopt;

  std::size_t tAt = t.find('T');
  if (tAt == std::string_view::npos) return PlanTime{*day, 0};
  auto pieces = nonEmptyPieces(t.substr(tAt + 1), ':');
  if (pieces.size() < 2) return PlanTime{*day, 0};

  auto hour = parseWholeNumber(pieces[0]);
  // Two characters are enough for the minute, so "30Z" reads as 30; a shorter piece is used whole.
  // Seconds are not looked at.
  auto minutePiece = firstCharacters(pieces[1], 2);
  auto minute = parseWholeNumber(minutePiece ? *minutePiece : pieces[1]);
  if (!hour || !minute) return std::nullopt;
  if (*hour < 0 || *hour > 24 || *minute < 0 || *minute > 59 || (*hour == 24 && *minute != 0)) return std::nullopt;
  if (*hour < 24) return PlanTime{*day, *hour * 60 + *minute};

  // Hour 24 is the end of the day: 2024-03-05T24:00:00 becomes 2024-03-06 with 0 minutes, which
  // keeps minutes within 0 to 1439.
  DayDate next = DayDate::fromJulianDay(day->julianDay() + 1);
  if (!next.isValid()) return std::nullopt;
  return PlanTime{next, 0};
}

}  // namespace vx

std::size_t std::hash<vx::PlanTime>::operator()(const vx::PlanTime& t) const noexcept {
  std::size_t h = std::hash<vx::DayDate>{}(t.day);
  vx::bytes::hashCombine(h, std::hash<std::int64_t>{}(t.minutes));
  return h;
}
