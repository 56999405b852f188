// RFC 4180 records for batch mode: fields separated by one delimiter byte,
// double-quoted fields with doubled quotes, delimiters and line breaks inside
// quotes. Each field keeps its raw bytes as well as its value, so that a record
// can be written back byte for byte with a column added. A UTF-8 byte-order mark
// at the start of the input is in no field: the first record keeps it apart.
#ifndef TALLYCAL_TOOLS_CSV_H
#define TALLYCAL_TOOLS_CSV_H

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tallycal::tool {

struct CsvField {
  std::string raw{};    // as in the input, quotes included
  std::string value{};  // quotes removed, doubled quotes undone
};

struct CsvRecord {
  enum class Kind {
    kFields,  // a record of fields
    kBlank,   // an empty line, passed through
    kComment  // a line starting with the comment byte, passed through
  };
  Kind kind = Kind::kFields;
  long line = 0;  // the 1-based input line the record starts on
  std::vector<CsvField> fields{};
  std::string text{};   // kBlank and kComment: the line without its end
  std::string end{};    // "\r\n", "\n", or "" for a last line without an end
  std::string error{};  // non-empty: the record is malformed (its raw bytes are kept)
  std::string mark{};   // the first record: the byte-order mark before it, if any
};

class CsvReader {
 public:
  // `comment` 0: no comment lines. A record longer than `max_record` bytes is read
  // to its end without storing the rest, and gets an error.
  CsvReader(std::istream& in, char delimiter, char comment, size_t max_record);

  // The next record; false at the end of the input.
  bool Next(CsvRecord& record);

 private:
  int Get();
  int Peek();
  void SkipByteOrderMark();
  void Keep(std::string& to, char c);             // an input byte, counted
  void KeepValue(std::string& to, char c) const;  // its value, within the limit

  std::istream& in_;
  char delimiter_;
  char comment_;
  size_t max_record_;
  size_t record_bytes_ = 0;
  long line_ = 1;
  bool started_ = false;
  // Bytes read while looking for a byte-order mark that was not one, read again first.
  unsigned char held_[2] = {};
  int held_count_ = 0;
  int held_next_ = 0;
  bool marked_ = false;  // the input started with a byte-order mark
};

// The record written back: its byte-order mark, then the raw fields joined by the
// delimiter (or the line of a blank or comment record), without the line end.
std::string CsvRaw(const CsvRecord& record, char delimiter);

// `value` as one field: as it is, or quoted (quotes doubled) when it holds the
// delimiter, a quote, CR or LF, starts or ends with a blank, or starts with a
// byte-order mark.
std::string CsvQuote(std::string_view value, char delimiter);

}  // namespace tallycal::tool

#endif  // TALLYCAL_TOOLS_CSV_H
