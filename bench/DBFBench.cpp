// dBase tables for vellumrix-bench: `generate w1|w10|w2 PATH` writes a deterministic table, and
// `run PATH.dbf` times opening it and decoding every cell, then runs every area's operations
// on the opened table.

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bench.h"
#include "VellumrixKit/DBF/DBFLoader.h"

namespace vx::bench {
namespace {

// splitmix64: the same stream on every machine and library.
class Random {
 public:
  // The state moves on by a fixed odd step before each mix, so equal seeds give equal streams and
  // a seed of 0 works as well as another.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 … n − 1.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  // Draws one number whatever the percentage: chance(10) holds when that number modulo 100 is 0 to
  // 9. An added or removed call shifts all later values of the table.
  bool chance(unsigned percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

// One column as header() writes it. The length has a single byte in the descriptor, so it can't
// pass 255, and the name must stay within the 11 bytes before the type.
struct Field {
  const char* name;
  char type;
  int length;
  int decimals = 0;
  std::uint8_t flags = 0;
};

// Low byte first, over bytes that must exist already: the string is never grown here.
void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// Little-endian like put16, whatever the machine's own order: 0x0201 becomes 01 02 00 00.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// High byte first, the order of the numbers in the .fpt memo file, while the table itself uses
// put32.
void put32BE(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * (3 - i)));
}

// Builds the fixed 32 bytes, one 32-byte descriptor per field and the end mark, then goes back to
// fill in the two sizes. The twelve fields of writeWorkTable give 32 + 12 × 32 + 1 = 417 header
// bytes and a record length of 181.
std::string header(std::uint8_t version, std::uint8_t tableFlags, std::uint8_t driver, std::uint32_t records,
                   const std::vector<Field>& fields, bool visualFoxPro) {
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  h[1] = 124, h[2] = 6, h[3] = 1;
  put32(h, 4, records);
  h[28] = static_cast<char>(tableFlags);
  h[29] = static_cast<char>(driver);
  // Starts at 1 for the deletion flag in front of the fields. Inside the loop it is also the
  // offset of the current field, so it must be stored before the field's length is added.
  int recordLength = 1;
  for (const auto& f : fields) {
    std::string d(32, '\0');
    std::string name = f.name;
    d.replace(0, name.size(), name);
    d[11] = f.type;
    put32(d, 12, static_cast<std::uint32_t>(recordLength));
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    d[18] = static_cast<char>(f.flags);
    recordLength += f.length;
    h += d;
  }
  h += '\x0D';
  if (visualFoxPro) h += std::string(263, '\0');
  // Set only now, when the descriptors, the end mark and any extra zero bytes are in, because
  // readers find the first record by this size. Both sizes have 16 bits.
  put16(h, 8, static_cast<std::uint16_t>(h.size()));
  put16(h, 10, static_cast<std::uint16_t>(recordLength));
  return h;
}

// Writes a record buffer field by field.
class RecordWriter {
 public:
  // Blanks the caller's buffer but keeps its size, so nothing of the record before, its deletion
  // flag included, carries over. The buffer must already have the full record length.
  explicit RecordWriter(std::string& record) : record_(record) { record_.assign(record_.size(), ' '); }
  // Cuts a longer text to the field and moves on by the whole field width, so a shorter one keeps
  // its trailing spaces. Calls must follow the order and lengths of the field list.
  void text(std::string_view s, int length) {
    std::size_t n = std::min(s.size(), static_cast<std::size_t>(length));
    record_.replace(at_, n, s.substr(0, n));
    at_ += static_cast<std::size_t>(length);
  }
  // Right-aligned, as dBase writes numbers.
  void number(double v, int length, int decimals) {
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals).ptr;
    auto n = static_cast<std::size_t>(end - buffer);
    // 1234.5 with two decimals is "1234.50", 7 characters, and starts 5 bytes into a field of 12.
    // A number too long for its field leaves it blank rather than running into a neighbour.
    if (n <= static_cast<std::size_t>(length)) record_.replace(at_ + length - n, n, buffer, n);
    at_ += static_cast<std::size_t>(length);
  }
  // Neither pads nor cuts: the bytes passed must be exactly as many as the field is long, or the
  // fields after it shift.
  void raw(std::string_view bytes) {
    record_.replace(at_, bytes.size(), bytes);
    at_ += bytes.size();
  }
  void skip(int length) { at_ += static_cast<std::size_t>(length); }
  // Byte 0 lies in front of the fields: '*' marks a deleted record, and the space from the
  // constructor a live one.
  void flag(char c) { record_[0] = c; }

 private:
  std::string& record_;
  std::size_t at_ = 1;
};

const std::array<std::string_view, 12> plainWords = {"North", "Harbour", "Mill",   "Street", "Trading", "Supply",
                                                     "Farm",  "Garden",  "Office", "Market", "Works",   "Union"};
// Windows-1252 bytes: é, ü, ñ, ø, ç, à.
const std::array<std::string_view, 6> accentedWords = {"Caf\xE9",
                                                       "M\xFCller",
                                                       "Espa\xF1"
                                                       "a",
                                                       "K\xF8"
                                                       "benhavn",
                                                       "Fran\xE7"
                                                       "ois",
                                                       "Del\xE0"};
// Windows-1251 bytes: Москва, Киев, Минск.
const std::array<std::string_view, 3> cyrillicWords = {"\xCC\xEE\xF1\xEA\xE2\xE0", "\xCA\xE8\xE5\xE2",
                                                       "\xCC\xE8\xED\xF1\xEA"};

// Only the first word can be an accented one. Either way each word takes one draw.
std::string words(Random& random, int count, bool accented) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i > 0) s += ' ';
    s += accented && i == 0 ? accentedWords[random.below(accentedWords.size())]
                            : plainWords[random.below(plainWords.size())];
  }
  return s;
}

// Eight digits, YYYYMMDD, from 1980 to 2024. Days stop at 28, so the date exists in every month,
// February too.
std::string date(Random& random) {
  auto value = (1980 + random.below(45)) * 10'000 + (1 + random.below(12)) * 100 + 1 + random.below(28);
  return std::to_string(value);
}

// Owns the file handle and closes it when it goes out of scope. Closing doesn't write the gathered
// records, so endRecords() has to come after the last addRecord().
class Output {
 public:
  explicit Output(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (!file_) throw std::runtime_error("cannot write " + path.string());
  }
  ~Output() {
    if (file_) std::fclose(file_);
  }
  void write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) throw std::runtime_error("write failed");
  }
  // Records gather in a buffer written a mebibyte at a time.
  void addRecord(std::string_view record) {
    chunk_ += record;
    // Tested after the append, so records are never split between writes: with 181-byte records
    // the buffer goes out at 5,794 of them, 1,048,714 bytes.
    if (chunk_.size() > (1 << 20)) {
      write(chunk_);
      chunk_.clear();
    }
  }
  // Adds the end-of-file byte that follows the last record and writes what is still in the buffer.
  void endRecords() {
    chunk_ += '\x1A';
    write(chunk_);
    chunk_.clear();
  }

 private:
  std::FILE* file_;
  std::string chunk_;
};

}  // namespace

// Each record goes to the file as it is made.
void writeWorkTable(const std::filesystem::path& path, std::uint32_t records) {
  // The lengths add up to 180, and with the flag byte to the 181 of the record buffer below. A
  // changed length must be changed here, there and in the matching writer call.
  const std::vector<Field> fields = {{"NAME", 'C', 30},   {"COMPANY", 'C', 25},   {"CODE", 'C', 10},
                                     {"REF", 'C', 8},     {"ADDRESS", 'C', 60},   {"STATE", 'C', 2},
                                     {"QTY", 'N', 10},    {"AMOUNT", 'N', 12, 2}, {"UNITS", 'N', 6},
                                     {"RATE", 'N', 8, 4}, {"DUE", 'D', 8},        {"PAID", 'L', 1}};
  Output out(path);
  std::string h = header(0x03, 0, 0x57, records, fields, false);
  out.write(h);
  // The seed is fixed and no draw depends on the number of records, so a small table holds the
  // same records as the start of a larger one.
  Random random(20240601);
  std::string record(181, ' ');
  for (std::uint32_t r = 0; r < records; ++r) {
    RecordWriter w(record);
    bool accented = random.chance(10);
    w.text(words(random, 2, accented), 30);
    w.text(words(random, 2, false), 25);
    w.text("C" + std::to_string(random.below(1'000'000)), 10);
    // Unique up to record 9,999,999, where the count begins again at R0. The modulus keeps the
    // text within its 8 characters.
    w.text("R" + std::to_string(r % 9'999'999), 8);
    // The second chance is drawn only for an accented name, so about half of those records have an
    // accent in the address too.
    w.text(std::to_string(1 + random.below(999)) + " " + words(random, 3, accented && random.chance(50)), 60);
    w.text(std::string(1, static_cast<char>('A' + random.below(26))) + static_cast<char>('A' + random.below(26)), 2);
    w.number(static_cast<double>(random.below(100'000)), 10, 0);
    // Drawn as whole cents and then divided, for 0.00 to 99999.99, which fits the 12 characters.
    w.number(static_cast<double>(random.below(10'000'000)) / 100.0, 12, 2);
    w.number(static_cast<double>(random.below(1000)), 6, 0);
    w.number(static_cast<double>(random.below(1'000'000)) / 10'000.0, 8, 4);
    w.text(date(random), 8);
    w.text(random.chance(50) ? "T" : "F", 1);
    if (random.chance(2)) w.flag('*');
    out.addRecord(record);
  }
  out.endRecords();
}

namespace {

// Key columns as users sort them: part numbers of a million possible (about ten records each at
// 10,000,000) and references that mostly differ and share 9 to 14 leading characters, some with
// an accent or an "l". `sort-shown` takes the references (`C 30`), `sort-shown-distinct` the part
// numbers (`C 10`).
void writeKeyTable(const std::filesystem::path& path, std::uint32_t records) {
  // 10 + 30 and the flag byte make the 41 of the record buffer.
  const std::vector<Field> fields = {{"PARTNO", 'C', 10}, {"REF", 'C', 30}};
  Output out(path);
  out.write(header(0x03, 0, 0x57, records, fields, false));
  Random random(20261218);
  // Windows-1252 bytes: Köln.
  const std::array<std::string_view, 4> regions = {"NORTH", "SOUTH", "Lyon", "K\xF6ln"};
  std::string record(41, ' ');
  char number[16];
  for (std::uint32_t r = 0; r < records; ++r) {
    RecordWriter w(record);
    std::snprintf(number, sizeof number, "%06u", static_cast<unsigned>(random.below(1'000'000)));
    w.text(std::string("PX-40") + number, 10);
    std::snprintf(number, sizeof number, "%08u", static_cast<unsigned>(random.below(100'000'000)));
    // At most 25 characters, such as INV/2024/NORTH-00004217/A, so the field never cuts off the
    // final letter.
    w.text("INV/2024/" + std::string(regions[random.below(regions.size())]) + "-" + number + "/" +
               (random.chance(50) ? "A" : "B"),
           30);
    out.addRecord(record);
  }
  out.endRecords();
}

// 3 to 42 words, about one in ten Cyrillic. Each character is a single byte, so callers may cut
// the text anywhere without splitting one.
std::string memoText(Random& random) {
  std::string s;
  auto words = 3 + random.below(40);
  for (std::uint64_t i = 0; i < words; ++i) {
    if (i > 0) s += ' ';
    s += random.chance(10) ? cyrillicWords[random.below(cyrillicWords.size())]
                           : plainWords[random.below(plainWords.size())];
  }
  return s;
}

// Table records go to disk as they are made, while the memo file grows in memory and is written
// last, since its header needs the final block count.
void generateW2(const std::filesystem::path& path) {
  const std::vector<Field> fields = {
      {"ID", 'I', 4},      {"TITLE", 'C', 40},  {"REMARK", 'V', 60, 0, 0x02},   {"PRICE", 'N', 12, 2},
      {"COST", 'Y', 8, 4}, {"STAMP", 'T', 8},   {"WEIGHT", 'B', 8, 3},          {"ACTIVE", 'L', 1},
      {"NOTES", 'M', 4},   {"HISTORY", 'M', 4}, {"_NullFlags", '0', 1, 0, 0x05}};
  constexpr std::uint32_t records = 200'000;
  constexpr std::uint32_t blockSize = 64;
  std::filesystem::path memoPath = path;
  memoPath.replace_extension(".fpt");
  Output out(path);
  out.write(header(0x30, 0x02, 0xC9, records, fields, true));

  // The memo file's 512-byte header. Its first four bytes, the next free block, stay 0 until all
  // memos are in; bytes 6 and 7 hold the block size, high byte first.
  std::string memo(512, '\0');
  put32BE(memo, 0, 0);
  memo[6] = 0;
  memo[7] = static_cast<char>(blockSize);
  Random random(20240602);
  std::string record(1 + 4 + 40 + 60 + 12 + 8 + 8 + 8 + 1 + 4 + 4 + 1, ' ');
  std::vector<std::size_t> pastTheEnd;  // record offsets in the file of references to fix up
  std::string tableBytes;
  for (std::uint32_t r = 0; r < records; ++r) {
    RecordWriter w(record);
    std::string id(4, '\0');
    put32(id, 0, r + 1);
    w.raw(id);
    w.text(memoText(random), 40);
    bool remarkNull = random.chance(5);
    // Kept to 59 bytes because the last byte of the 60-byte field holds the length: "Mill Farm" is
    // followed by zeros and a final 9.
    std::string remark = remarkNull ? std::string() : memoText(random).substr(0, 59);
    std::string v(60, '\0');
    v.replace(0, remark.size(), remark);
    v[59] = static_cast<char>(remark.size());
    w.raw(v);
    w.number(static_cast<double>(random.below(10'000'000)) / 100.0, 12, 2);
    std::string money(8, '\0');
    // Currency is a whole number of ten-thousandths, so 123,456 reads as 12.3456. The values fit
    // the low four bytes and the upper four stay zero.
    put32(money, 0, static_cast<std::uint32_t>(random.below(100'000'000)));
    w.raw(money);
    std::string stamp(8, '\0');
    // A Julian day number, counted from 1 January 1970 (2,440,588), then the milliseconds since
    // midnight.
    put32(stamp, 0, static_cast<std::uint32_t>(2'440'588 + random.below(20'000)));
    put32(stamp, 4, static_cast<std::uint32_t>(random.below(86'400'000)));
    w.raw(stamp);
    double weight = static_cast<double>(random.below(1'000'000)) / 1000.0;
    std::string b(8, '\0');
    // Splitting the bits of the double and storing the low half first gives the file's byte order
    // on any machine.
    auto bits = std::bit_cast<std::uint64_t>(weight);
    put32(b, 0, static_cast<std::uint32_t>(bits));
    put32(b, 4, static_cast<std::uint32_t>(bits >> 32));
    w.raw(b);
    w.text(random.chance(50) ? "T" : "F", 1);
    for (int m = 0; m < 2; ++m) {
      std::string ref(4, '\0');
      // About 1% of references point nowhere, some 20% stay 0 for no memo, and the other 79% or so
      // get a text.
      if (random.chance(1)) {
        put32(ref, 0, 0xFFFFFF00u);  // past the end of the memo file
      } else if (!random.chance(20)) {
        std::string text = memoText(random);
        // Rounds up to the next whole block. The first memo gets block 8, right behind the header;
        // with 100 bytes of text and its 8-byte block header it ends at 620, so the next starts at
        // block 10, byte 640.
        auto block = static_cast<std::uint32_t>((memo.size() + blockSize - 1) / blockSize);
        memo.resize(static_cast<std::size_t>(block) * blockSize, '\0');
        std::string blockHeader(8, '\0');
        // Each memo begins with its type, 1 for text, and its length in bytes, both high byte
        // first, though the reference in the record is low byte first.
        put32BE(blockHeader, 0, 1);
        put32BE(blockHeader, 4, static_cast<std::uint32_t>(text.size()));
        memo += blockHeader + text;
        put32(ref, 0, block);
      }
      w.raw(ref);
    }
    // Bit 0 says that the field's last byte is a length, bit 1 that the value is null. The byte is
    // therefore 1 for a remark and 3 for a null one.
    std::uint8_t nullFlags = static_cast<std::uint8_t>((remark.size() < 60 ? 1 : 0) | (remarkNull ? 2 : 0));
    w.raw(std::string(1, static_cast<char>(nullFlags)));
    out.addRecord(record);
  }
  out.endRecords();
  // Fills the last block, so that the division below is exact and gives the first block after the
  // end.
  memo.resize((memo.size() + blockSize - 1) / blockSize * blockSize, '\0');
  put32BE(memo, 0, static_cast<std::uint32_t>(memo.size() / blockSize));
  Output(memoPath).write(memo);
}

// Goes by the extension alone, in any mix of case. Only A to Z are folded, so the locale plays no
// part.
bool isTable(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension == ".dbf";
}

// Every cell's core text, through one reused cell and one reused text buffer.
std::size_t decodeAll(const DBFTable& table) {
  CellValue cell;
  std::string text;
  std::size_t total = 0;
  auto columns = static_cast<std::int64_t>(table.columns().size());
  for (std::int64_t r = 0; r < table.rowCount(); ++r) {
    for (std::int64_t c = 0; c < columns; ++c) {
      table.cellInto(r, c, cell);
      // A text or number cell holds its core text already; only the others are written.
      if (cell.kind() == CellValue::Kind::text || cell.kind() == CellValue::Kind::number) {
        total += cell.string().size();
      } else {
        text.clear();
        cell.appendText(text);
        total += text.size();
      }
    }
  }
  // The sum gives the decoding a result that run() prints.
  return total;
}

void run(const std::filesystem::path& path) {
  if (wanted("open")) printResult("open", medianSeconds([&] { DBFLoader::load(path); }));
  // Loaded once more outside the timing, because the timed loads drop their tables and everything
  // below needs one, even when "open" isn't wanted.
  DBFTable table = DBFLoader::load(path);
  std::size_t checksum = 0;
  if (wanted("decode")) printResult("decode", medianSeconds([&] { checksum += decodeAll(table); }));
  // Read before the operations run, so the peak covers only loading and decoding. Linux gives
  // ru_maxrss in KiB, hence the division by 1024.
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  // The 5 is the default number of runs of medianSeconds and must change with it. When "decode"
  // isn't wanted the sum stays 0.
  std::fprintf(stderr, "# %lld records, %zu text bytes per decode, table %zu bytes, peak memory %ld MiB\n",
               static_cast<long long>(table.recordCount()), checksum / 5, table.data().size(), usage.ru_maxrss / 1024);
  runTableOperations(table);
  runTableFileOperations(path);
}

// Runs during static initialisation, before main() looks up what was asked for.
const Registration registration([] {
  registerGenerator("w1", [](const std::filesystem::path& path) { writeWorkTable(path, 1'000'000); });
  registerGenerator("w10", [](const std::filesystem::path& path) { writeWorkTable(path, 10'000'000); });
  registerGenerator("w2", generateW2);
  registerGenerator("k1", [](const std::filesystem::path& path) { writeKeyTable(path, 1'000'000); });
  registerGenerator("k10", [](const std::filesystem::path& path) { writeKeyTable(path, 10'000'000); });
  registerRunner(isTable, run);
});

}  // namespace
}  // namespace vx::bench
