#pragma once
// Finds the negated words of an English or Spanish sentence ("not on Monday", "anything but
// Friday", "Fridays off", "todos menos el lunes"): negation cues, each reaching the words after
// or before it. Word lists are fixed; comparisons are on folded, lower-case text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vx::ai::Negation {

// Byte offsets into the text a word or cue was taken from: [lower, upper).
struct TextRange {
  std::size_t lower = 0;
  std::size_t upper = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct Word {
  std::string text;  // folded, lower case, ’ written as '
  TextRange range;
  bool period = false;             // a full stop follows right after the word
  std::optional<char> breakAfter;  // first of , ; : . ? ! before the next word
  bool capitalized = false;        // first character upper case
  friend bool operator==(const Word&, const Word&) = default;
};

enum class Reach { following, preceding };

struct Cue {
  TextRange range;  // from the start of its first word to the end of its last
  Reach reach = Reach::following;
  std::int64_t first = 0;
  std::int64_t last = 0;
  bool closing = false;  // a sentence-final no/not, which refers back across the sentence end
  friend bool operator==(const Cue&, const Cue&) = default;
};

struct WordSets {
  std::unordered_set<std::string> cueWords, afterWords, idiomWords, exclusionWords, universalWords, spanishUniversals,
      saveWords, offTimeWords, phrasalVerbs, requestWords, contrastWords, stopWords;
};
// Built once, on first use from any thread, and only read afterwards.
const WordSets& wordSets();

std::vector<Word> words(std::string_view text);
std::vector<Cue> cues(std::string_view text);
bool hasNegation(std::string_view text);

// Indexes into `words` (the words of `text`) that some cue negates. `following` and
// `preceding` are the reaches in words; in clause mode a cue reaches to the end of its clause.
std::set<std::int64_t> negatedWords(std::string_view text, const std::vector<Word>& words, std::int64_t following,
                                    std::int64_t preceding, bool clauses);
// Whether a word overlapping `range` is negated.
bool isNegated(TextRange range, std::string_view text, std::int64_t following, std::int64_t preceding, bool clauses);
// Whether the first place where `phrase`'s words occur in `text` is negated (no clause mode).
bool isNegated(std::string_view phrase, std::string_view text, std::int64_t following, std::int64_t preceding);

}  // namespace vx::ai::Negation
