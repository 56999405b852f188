#include "csv.h"

#include <string>

namespace tallycal::tool {

CsvReader::CsvReader(std::istream& in, char delimiter, char comment, size_t max_record)
    : in_(in), delimiter_(delimiter), comment_(comment), max_record_(max_record) {}

int CsvReader::Get() {
  if (held_next_ < held_count_) [[unlikely]] {
    return held_[held_next_++];
  }
  const int c = in_.rdbuf()->sbumpc();
  if (c == '\n') ++line_;
  return c;
}

int CsvReader::Peek() {
  if (held_next_ < held_count_) [[unlikely]] {
    return held_[held_next_];
  }
  return in_.rdbuf()->sgetc();
}

// EF BB BF at the start, as spreadsheets write UTF-8 CSV. A start that is only
// like it (EF, or EF BB, then another byte) stays data: its bytes are read again.
void CsvReader::SkipByteOrderMark() {
  constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
  for (const unsigned char byte : kMark) {
    if (in_.rdbuf()->sgetc() != byte) return;
    in_.rdbuf()->sbumpc();
    if (byte != kMark[2]) held_[held_count_++] = byte;
  }
  held_count_ = 0;
  marked_ = true;
}

void CsvReader::Keep(std::string& to, char c) {
  if (++record_bytes_ <= max_record_) to += c;
}

void CsvReader::KeepValue(std::string& to, char c) const {
  if (record_bytes_ <= max_record_) to += c;
}

bool CsvReader::Next(CsvRecord& record) {
  constexpr int kEof = std::char_traits<char>::eof();
  const int delimiter = static_cast<unsigned char>(delimiter_);
  record = CsvRecord{};
  record.line = line_;
  record_bytes_ = 0;
  if (!started_) {
    started_ = true;
    SkipByteOrderMark();
    if (marked_) record.mark = "\xEF\xBB\xBF";
    if (marked_ && Peek() == kEof) {
      record.kind = CsvRecord::Kind::kBlank;  // the mark alone
      return true;
    }
  }
  if (Peek() == kEof) return false;

  // Consumes the rest of a line end after `c` was read: true for LF and CR LF.
  auto ends_line = [&](int c) {
    if (c == '\n') {
      record.end = "\n";
      return true;
    }
    if (c == '\r' && Peek() == '\n') {
      Get();
      record.end = "\r\n";
      return true;
    }
    return false;
  };

  // A line end at once is a blank line; a CR that does not begin one starts a field.
  bool lead_cr = false;
  if (Peek() == '\n' || Peek() == '\r') {
    if (ends_line(Get())) {
      record.kind = CsvRecord::Kind::kBlank;
      return true;
    }
    lead_cr = true;
  }
  if (!lead_cr && comment_ != 0 && Peek() == static_cast<unsigned char>(comment_)) {
    record.kind = CsvRecord::Kind::kComment;
    while (Peek() != kEof) {
      const int c = Get();
      if (ends_line(c)) break;
      Keep(record.text, static_cast<char>(c));
    }
    if (record_bytes_ > max_record_) {
      record.error = "line longer than " + std::to_string(max_record_) + " bytes";
    }
    return true;
  }

  auto note = [&](const char* error) {
    if (record.error.empty()) record.error = error;
  };
  bool another = true;
  while (another) {
    another = false;
    CsvField field;
    bool quoted = false;
    if (lead_cr) {
      Keep(field.raw, '\r');
      KeepValue(field.value, '\r');
      lead_cr = false;
    } else if (Peek() == '"') {
      quoted = true;
      Keep(field.raw, static_cast<char>(Get()));
    }
    bool open = quoted;
    while (Peek() != kEof) {
      const int c = Get();
      if (open) {
        Keep(field.raw, static_cast<char>(c));
        if (c != '"') {
          KeepValue(field.value, static_cast<char>(c));
        } else if (Peek() == '"') {
          Keep(field.raw, static_cast<char>(Get()));
          KeepValue(field.value, '"');
        } else {
          open = false;
        }
        continue;
      }
      if (c == delimiter) {
        ++record_bytes_;
        another = true;
        break;
      }
      if (ends_line(c)) break;
      // A quote inside an unquoted field is kept as it is, as most writers mean it;
      // text after a closing quote is kept too, but the record is malformed.
      if (quoted) note("text after the closing quote of a field");
      Keep(field.raw, static_cast<char>(c));
      KeepValue(field.value, static_cast<char>(c));
    }
    if (open) note("a quoted field is not closed before the end of the input");
    // Past the bound a record is only read to its end: a field per delimiter would
    // cost far more than the bytes it came from.
    if (record_bytes_ <= max_record_) record.fields.push_back(std::move(field));
  }
  if (record_bytes_ > max_record_) {
    record.fields.clear();
    record.error = "record longer than " + std::to_string(max_record_) + " bytes";
  }
  return true;
}

std::string CsvRaw(const CsvRecord& record, char delimiter) {
  if (record.kind != CsvRecord::Kind::kFields) return record.mark + record.text;
  std::string out = record.mark;
  for (size_t i = 0; i < record.fields.size(); ++i) {
    if (i > 0) out += delimiter;
    out += record.fields[i].raw;
  }
  return out;
}

std::string CsvQuote(std::string_view value, char delimiter) {
  const bool plain =
      value.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string_view::npos &&
      (value.empty() || (value.front() != ' ' && value.back() != ' ')) &&
      !value.starts_with("\xEF\xBB\xBF");  // else read as a byte-order mark at the start
  if (plain) return std::string(value);
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace tallycal::tool
