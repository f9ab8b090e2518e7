/*
 * Decides which words of a sentence are negated. The text is cut into folded words that keep their
 * byte range and the punctuation after them; one pass over these finds the cues, and each cue
 * marks the indexes of the words it reaches, forward or backward. Cues and marks index that same
 * word vector, so it must come from the text being asked about. A phrase query becomes a range
 * query, which turns bytes into word indexes and looks for a mark among them.
 */
#include "AIKit/Negation.h"

#include "AIKit/Characters.h"
#include "TextKit/Text.h"

namespace vx::ai::Negation {
namespace {

using Set = std::unordered_set<std::string>;

bool in(const Set& set, const std::string& word) { return set.count(word) != 0; }

bool isLetterOrNumber(std::string_view character) { return detail::isLetter(character) || detail::isNumber(character); }

std::optional<char> breakMark(std::string_view character) {
  if (character.size() == 1 && std::string_view(",;:.?!").find(character[0]) != std::string_view::npos)
    return character[0];
  return std::nullopt;
}

bool endsSentence(const Word& w) {
  return w.breakAfter && (*w.breakAfter == '.' || *w.breakAfter == '?' || *w.breakAfter == '!');
}

// A colon leads on to what follows, so it does not close a clause: in clause mode "not: Monday"
// still marks monday.
bool endsClause(const Word& w) { return w.breakAfter && *w.breakAfter != ':'; }

bool isWholeNumber(const std::string& word) { return !word.empty() && text::parseInteger(word).has_value(); }

std::string foldWord(std::string_view raw) {
  const std::string folded = text::fold(raw);
  constexpr std::string_view rightQuote = "’";
  std::string out;
  out.reserve(folded.size());
  for (std::size_t at = 0; at < folded.size();) {
    // The curly quote takes several bytes in UTF-8, so it is compared as a slice and skipped
    // whole. After this "don’t" ends in n't with a straight apostrophe, which the cue test looks
    // for.
    if (std::string_view(folded).substr(at, rightQuote.size()) == rightQuote) {
      out += '\'';
      at += rightQuote.size();
    } else {
      out += folded[at++];
    }
  }
  return out;
}

bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// One pass from left to right. Each step returns how many words it used, at least 1, so the second
// word of a two-word cue is not tried as a cue of its own. The word vector is held by reference
// and must outlive the finder.
class CueFinder {
 public:
  explicit CueFinder(const std::vector<Word>& words) : w_(words), n_(static_cast<std::int64_t>(words.size())) {}

  std::vector<Cue> find() {
    for (std::int64_t i = 0; i < n_;) i += step(i);
    return cues_;
  }

 private:
  // Neighbours outside the text read as an empty word, so the rules can ask for i - 1 and i + 1
  // without checking bounds.
  const std::string& t(std::int64_t j) const {
    static const std::string none;
    return j >= 0 && j < n_ ? w_[j].text : none;
  }

  std::int64_t add(std::int64_t first, std::int64_t last, Reach reach, bool closing = false) {
    cues_.push_back(Cue{{w_[first].range.lower, w_[last].range.upper}, reach, first, last, closing});
    return last - first + 1;
  }

  // Adds the cue starting at word i, if any; gives how many words to move on.
  std::int64_t step(std::int64_t i) {
    const auto& sets = wordSets();
    const std::string& word = t(i);
    const std::string& next = t(i + 1);
    const std::string& previous = t(i - 1);
    const Word& w = w_[i];
    const bool last = i == n_ - 1;

    // "No later", "no sooner" and "not only" negate nothing. Both words are skipped here, before
    // the general rules for no and not can claim them.
    if (((word == "no" || word == "not") && (next == "later" || next == "sooner")) || (word == "not" && next == "only"))
      return 2;
    if (word == "no") {
      if (next == "longer") return add(i, i + 1, Reach::following);
      // A final no answers what came before it, so it reaches back. The dot in "No. 5" also looks
      // like a sentence end; the number after it rules that out.
      if ((last || endsSentence(w)) && !(w.period && isWholeNumber(next))) {
        if (i > 0 && w.capitalized && !w_[i - 1].breakAfter) return 1;  // a name, as in Dr. No
        return add(i, i, Reach::preceding, true);
      }
      if (isWholeNumber(next) && (w.period || w.capitalized)) return 1;  // No. 5
      if (in(sets.idiomWords, next)) return 1;
      // The pair judges what was said before it: in "Friday is no good" the cue covers words 2 and
      // 3 and, with a preceding reach of 2, marks friday, passing over "is".
      if (in(sets.afterWords, next)) return add(i, i + 1, Reach::preceding);
      return add(i, i, Reach::following);
    }
    if (word == "not" && (last || endsSentence(w))) return add(i, i, Reach::preceding, true);
    if (word == "not" || word == "cannot" || endsWith(word, "n't")) {
      // Same turn as for no: "Monday won't work" marks monday, while "don't use Monday" reaches
      // forward.
      if (in(sets.afterWords, next)) return add(i, i + 1, Reach::preceding);
      return add(i, i, Reach::following);
    }
    if (word == "excl" || in(sets.cueWords, word)) {
      if (word == "outside" && next == "of") return add(i, i + 1, Reach::following);
      return add(i, i, Reach::following);
    }
    if (word == "menos") return in(sets.spanishUniversals, previous) ? add(i, i, Reach::following) : 1;
    if (in(sets.exclusionWords, word)) return add(i, i, Reach::preceding);
    if (word == "off" && i > 0) {
      // A day off is a negation, a verb with off is not. The word before must be a listed time, a
      // whole number or a capitalized word; since the first word of a sentence is capitalized too,
      // the verb list keeps "Turn off" out while "Fridays off" passes.
      const Word& p = w_[i - 1];
      bool time =
          in(sets.offTimeWords, p.text) || isWholeNumber(p.text) || (p.capitalized && !in(sets.phrasalVerbs, p.text));
      return time && !in(sets.requestWords, next) ? add(i, i, Reach::preceding) : 1;
    }
    if ((word == "other" || word == "rather") && next == "than") return add(i, i + 1, Reach::following);
    if (word == "apart" && next == "from") return add(i, i + 1, Reach::following);
    // Excludes after a universal, as in "anything but Friday", or right before not; otherwise it
    // merely joins two statements.
    if (word == "but" && (in(sets.universalWords, previous) || next == "not")) return add(i, i, Reach::following);
    if (word == "save" && in(sets.saveWords, next)) return add(i, i, Reach::following);
    return 1;
  }

  const std::vector<Word>& w_;
  const std::int64_t n_;
  std::vector<Cue> cues_;
};

// Marks the nearest word that is not a stop word. Skipped stop words still use up the reach. A
// sentence end halts the search unless the cue is closing: "Deliver on Monday? No." has to cross
// the question mark to mark monday.
void reachBack(const Cue& cue, const std::vector<Word>& w, std::int64_t preceding, std::set<std::int64_t>& marked) {
  const auto& stop = wordSets().stopWords;
  for (std::int64_t j = cue.first - 1; j >= 0 && cue.first - j <= preceding; --j) {
    if (!cue.closing && endsSentence(w[j])) return;
    if (in(stop, w[j].text)) continue;
    marked.insert(j);
    // A name of several words, such as New York.
    for (std::int64_t m = j - 1; w[j].capitalized && m >= 0 && m >= j - 2; --m) {
      // The rest of a name is added even beyond the reach, but not across punctuation: "Paris, New
      // York excluded" marks york and new, then stops at the comma after Paris.
      if (!w[m].capitalized || in(stop, w[m].text) || w[m].breakAfter) break;
      marked.insert(m);
    }
    return;
  }
}

// Mirror of reachBack, with stop words again counted in the distance. With a reach of 1, "not on
// Monday" marks nothing because "on" uses the only step; with 2 it marks monday.
void reachForward(const Cue& cue, const std::vector<Word>& w, std::int64_t following, std::set<std::int64_t>& marked) {
  const auto& stop = wordSets().stopWords;
  const auto n = static_cast<std::int64_t>(w.size());
  for (std::int64_t k = cue.last + 1; k < n && k - cue.last <= following; ++k) {
    if (in(stop, w[k].text)) continue;
    marked.insert(k);
    for (std::int64_t m = k + 1; m < n && m <= k + 2; ++m) {
      if (!w[m].capitalized || in(stop, w[m].text)) break;
      marked.insert(m);
    }
    return;
  }
}

// Marks every word on the way, stop words included, for at most two words more than the plain
// reach. It ends after a word followed by a clause mark, or before a contrast word: "not Monday
// but Friday" marks only monday.
void reachClause(const Cue& cue, const std::vector<Word>& w, std::int64_t following, std::set<std::int64_t>& marked) {
  const auto& contrast = wordSets().contrastWords;
  const auto n = static_cast<std::int64_t>(w.size());
  if (endsClause(w[cue.last]) || cue.last == n - 1) return;
  for (std::int64_t k = cue.last + 1; k < n && k - cue.last <= following + 2; ++k) {
    if (in(contrast, w[k].text)) return;
    marked.insert(k);
    if (endsClause(w[k])) return;
  }
}

}  // namespace

// The lists fill the fields of WordSets by position, from cueWords to stopWords. All fields have
// the same type, so a swapped list would still compile; keep both orders in step. Lookups are
// exact, so entries must be folded, lower case and use the straight apostrophe.
const WordSets& wordSets() {
  static const WordSets sets{
      {"never",  "except", "excluding", "without", "unless", "nor",  "neither", "besides", "outside", "nothing",
       "nobody", "none",   "excepto",   "salvo",   "sin",    "nada", "nadie",   "ninguno", "ninguna", "tampoco"},
      {"work",     "works",  "possible",   "included", "available", "ok",     "okay",   "good",
       "suitable", "doable", "convenient", "an",       "allowed",   "wanted", "needed", "necessary",
       "suit",     "suits",  "fit",        "fits",     "go",        "option"},
      {"rush", "problem", "problems", "worries", "worry", "hurry", "pressure", "matter", "doubt", "idea", "prisa",
       "problema", "pasa"},
      {"excluded", "skipped", "excepted"},
      {"anything", "anywhere", "anyone", "anybody", "everything", "everywhere", "everyone", "all", "any", "every",
       "nothing", "nowhere"},
      {"todos", "todo", "todas", "toda", "cualquier", "cualquiera", "nada", "nadie"},
      {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday", "mondays", "tuesdays",
       "wednesdays", "thursdays", "fridays", "saturdays", "sundays", "weekends", "weekend", "weekdays", "holidays",
       "for"},
      {"mondays",   "tuesdays", "wednesdays", "thursdays",  "fridays", "saturdays", "sundays", "monday",   "tuesday",
       "wednesday", "thursday", "friday",     "saturday",   "sunday",  "weekends",  "weekend", "weekdays", "holidays",
       "mornings",  "evenings", "nights",     "afternoons", "noon",    "midnight",  "am",      "pm"},
      {"drop", "dropped", "kick", "kicked", "log",  "logged", "sign", "signed", "turn",  "turned",  "take",
       "took", "switch",  "cut",  "pay",    "paid", "show",   "set",  "back",   "write", "written", "day",
       "time", "fall",    "fell", "come",   "send", "sent",   "head", "tip",    "top",   "clock"},
      {"request", "requests", "requested"},
      {"but", "pero", "sino", "instead", "rather"},
      {"in",        "on",    "at",      "from",  "by",      "the",    "a",      "an",    "my",    "our",  "your",
       "their",     "for",   "to",      "of",    "any",     "do",     "does",   "did",   "run",   "use",  "it",
       "that",      "this",  "these",   "those", "sent",    "during", "before", "after", "until", "with", "via",
       "inside",    "using", "be",      "is",    "are",     "was",    "were",   "will",  "would", "been", "being",
       "also",      "too",   "all",     "work",  "or",      "and",    "nor",    "even",  "ever",  "done", "deliver",
       "delivered", "start", "started", "it's",  "there's", "i",      "we",     "me",    "us",    "see",  "saw",
       "seen",      "look",  "find",    "come",  "came",    "can",    "could",  "have",  "had",   "has",  "get",
       "got",       "open",  "opened",  "need",  "want",    "go",     "went",   "son",   "es",    "el",   "la",
       "los",       "las",   "de",      "del",   "para",    "que",    "un",     "una",   "en",    "por"},
  };
  return sets;
}

// A word is a run of letters and numbers. An apostrophe or hyphen joins it only when a letter or
// number follows directly, so "it's" and "twenty-one" are single words while a closing quote stays
// outside.
std::vector<Word> words(std::string_view text) {
  detail::Characters chars(text);
  const std::size_t n = chars.size();
  std::vector<Word> result;
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !isLetterOrNumber(chars[i])) ++i;
    if (i == n) break;
    const std::size_t start = i;
    std::size_t end = i + 1;
    while (end < n) {
      if (isLetterOrNumber(chars[end])) {
        ++end;
      } else if ((chars[end] == "'" || chars[end] == "’" || chars[end] == "-") && end + 1 < n &&
                 isLetterOrNumber(chars[end + 1])) {
        end += 2;
      } else {
        break;
      }
    }
    Word word;
    // The range counts bytes of the original text. Folding can change the length, so these offsets
    // must not be applied to the word's own text.
    word.range = {chars.begin(start), chars.begin(end)};
    word.text = foldWord(text.substr(word.range.lower, word.range.upper - word.range.lower));
    // Looks at the very next character only, unlike breakAfter, which takes the first mark before
    // the next word: "Friday)." has no period here but a breakAfter of '.'.
    word.period = end < n && chars[end] == ".";
    word.capitalized = detail::isUppercase(chars[start]);
    for (std::size_t k = end; k < n && !isLetterOrNumber(chars[k]); ++k) {
      if ((word.breakAfter = breakMark(chars[k]))) break;
    }
    result.push_back(std::move(word));
    i = end;
  }
  return result;
}

// The temporary word vector lives until the end of this full expression, long enough for find(); a
// finder stored in a variable would be left with a dangling reference.
std::vector<Cue> cues(std::string_view text) { return CueFinder(words(text)).find(); }

bool hasNegation(std::string_view text) { return !cues(text).empty(); }

// Clause mode changes forward cues only; backward ones use the preceding reach either way. The set
// merges overlapping marks and keeps them sorted, which isNegated needs for its binary search.
std::set<std::int64_t> negatedWords(std::string_view text, const std::vector<Word>& words, std::int64_t following,
                                    std::int64_t preceding, bool clauses) {
  (void)text;  // the cues come from `words`, which were taken from `text`
  std::set<std::int64_t> marked;
  for (const Cue& cue : CueFinder(words).find()) {
    if (cue.reach == Reach::preceding)
      reachBack(cue, words, preceding, marked);
    else if (clauses)
      reachClause(cue, words, following, marked);
    else
      reachForward(cue, words, following, marked);
  }
  return marked;
}

bool isNegated(TextRange range, std::string_view text, std::int64_t following, std::int64_t preceding, bool clauses) {
  if (range.lower >= range.upper) return false;
  auto all = words(text);
  std::int64_t first = -1, last = -1;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Both ranges are half-open, so one shared byte selects the whole word, while a range that
    // merely touches its edge does not.
    if (all[i].range.lower < range.upper && all[i].range.upper > range.lower) {
      if (first < 0) first = static_cast<std::int64_t>(i);
      last = static_cast<std::int64_t>(i);
    }
  }
  if (first < 0) return false;
  auto negated = negatedWords(text, all, following, preceding, clauses);
  // The smallest mark at or after first settles it. For words 2 to 4, marks {1, 3} give 3 and so
  // true; marks {1, 5} give 5 and so false.
  auto hit = negated.lower_bound(first);
  return hit != negated.end() && *hit <= last;
}

bool isNegated(std::string_view phrase, std::string_view text, std::int64_t following, std::int64_t preceding) {
  auto wanted = words(phrase);
  if (wanted.empty()) return false;
  auto all = words(text);
  // Adding on the left avoids an unsigned subtraction that would wrap when the phrase has more
  // words than the text; the loop then does not run.
  for (std::size_t i = 0; i + wanted.size() <= all.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < wanted.size() && match; ++k) match = all[i + k].text == wanted[k].text;
    if (match)
      return isNegated(TextRange{all[i].range.lower, all[i + wanted.size() - 1].range.upper}, text, following,
                       preceding, false);
  }
  return false;
}

}  // namespace vx::ai::Negation
