#include "batch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "conventions.h"
#include "fields.h"
#include "tool_status.h"
#include "writers.h"

namespace tallycal::tool {

namespace {

// Output lines gathered in one buffer and written to the stream in large pieces.
// The buffer keeps its room from line to line, so a line costs no allocation.
class Output {
 public:
  explicit Output(std::ostream& out) : out_(out) { text_.reserve(kFlushAt + kRoom); }

  std::string& text() { return text_; }

  // After each line: writes the buffer once it is full.
  void LineDone() {
    if (text_.size() >= kFlushAt) Write();
  }

  // Writes what the buffer holds (the stream checks the write).
  void Write() {
    if (text_.empty()) return;
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

  // Writes the buffer and flushes the stream, so that the answers so far are out.
  void Flush() {
    Write();
    out_.flush();
  }

 private:
  static constexpr size_t kFlushAt = size_t{64} << 10;
  // The longest JSON line (a line's fields and an error quoting them, escaped)
  // fits in this room beyond kFlushAt.
  static constexpr size_t kRoom = size_t{128} << 10;
  std::ostream& out_;
  std::string text_;
};

// The lines of a stream, read in large blocks into one buffer and handed out as
// views into it that may be written in place. A line of more than
// kMaxLineLength + 1 bytes (so that a CR before the LF fits) is read past, not
// stored.
class LineReader {
 public:
  LineReader(std::streambuf& in, Output& output)
      : in_(in), output_(output), buffer_(kCapacity + 1) {}

  // The next line without its LF in [line, line + size); the byte after it may be
  // overwritten too. `too_long` tells that the line was longer than the bound and
  // left out. False at the end of the input.
  bool Next(char*& line, size_t& size, bool& too_long) {
    too_long = false;
    while (true) {
      char* begin = buffer_.data() + begin_;
      const size_t pending = end_ - begin_;
      if (auto* lf = static_cast<char*>(std::memchr(begin, '\n', pending))) {
        line = begin;
        size = static_cast<size_t>(lf - begin);
        begin_ += size + 1;
        return true;
      }
      if (pending > kMaxLineLength + 1) {
        too_long = true;
        SkipPastLineEnd();
        line = buffer_.data() + begin_;
        size = 0;
        return true;
      }
      if (at_end_) {
        if (pending == 0) return false;
        line = begin;
        size = pending;
        begin_ = end_;
        return true;
      }
      Fill();
    }
  }

 private:
  using traits = std::streambuf::traits_type;
  static constexpr size_t kCapacity = size_t{256} << 10;

  // Reads more after the pending bytes, which move to the front first. Takes only
  // what the stream has at hand; before waiting for more, the answers so far are
  // flushed, so that a user typing requests sees each answer.
  void Fill() {
    if (begin_ != 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    std::streamsize available = in_.in_avail();
    if (available <= 0) {
      output_.Flush();
      if (traits::eq_int_type(in_.sgetc(), traits::eof())) {
        at_end_ = true;
        return;
      }
      available = std::max<std::streamsize>(in_.in_avail(), 1);
    }
    const auto room = static_cast<std::streamsize>(kCapacity - end_);
    const std::streamsize got = in_.sgetn(buffer_.data() + end_, std::min(available, room));
    if (got <= 0) {
      at_end_ = true;
    } else {
      end_ += static_cast<size_t>(got);
    }
  }

  // Drops the pending part of an overlong line and reads on up to its LF.
  void SkipPastLineEnd() {
    while (true) {
      begin_ = end_ = 0;
      if (at_end_) return;
      Fill();
      if (auto* lf = static_cast<char*>(std::memchr(buffer_.data(), '\n', end_))) {
        begin_ = static_cast<size_t>(lf - buffer_.data()) + 1;
        return;
      }
    }
  }

  std::streambuf& in_;
  Output& output_;
  std::vector<char> buffer_;  // one byte more than kCapacity: room for a zero byte
  size_t begin_ = 0;          // the pending bytes are [begin_, end_)
  size_t end_ = 0;
  bool at_end_ = false;
};

// Only a field "today" can name today: a cheap look before NamesToday's.
bool MayNameToday(std::span<const std::string_view> fields) {
  return std::ranges::any_of(fields, [](std::string_view field) { return field == "today"; });
}

constexpr std::string_view kLongLine = "the line is longer than 4096 bytes";
constexpr std::string_view kNulLine = "the line holds a NUL byte";
static_assert(kMaxLineLength == 4096, "kLongLine names the bound");

}  // namespace

int RunBatch(Operation operation, BatchFormat format, const CalendarChoice& calendar,
             const RequestFlags& flags, DateWarnings& warnings, std::istream& in, std::ostream& out,
             std::ostream& err) {
  const OperationDescription& described = DescriptionOf(operation);
  const size_t expected = described.fields.size();
  const bool plain = IsPlainRequest(operation, calendar);
  int status = kExitOk;
  std::streambuf* source = in.rdbuf();
  if (source == nullptr) return status;
  const std::unique_ptr<BatchWriter> writer = MakeBatchWriter(format);
  Output output(out);
  LineReader reader(*source, output);
  // A field more than the request takes is kept, for the JSON of a bad line.
  std::array<std::string_view, 4> views{};
  const std::span<std::string_view> keep(views.data(), expected + 1);
  Reply reply;
  reply.error.reserve(512);
  reply.code.reserve(calendar.code.size() + 1);
  reply.code_given.reserve(calendar.code.size() + 1);
  RequestResult general;  // the answer of a request that a convention or today changes
  std::string count_error;
  long number = 0;
  char* data = nullptr;
  size_t size = 0;
  bool too_long = false;
  while (reader.Next(data, size, too_long)) {
    ++number;
    if (size != 0 && data[size - 1] == '\r') --size;
    const std::string_view line(data, size);
    std::span<const std::string_view> fields;
    JsonOutcome outcome;
    int exit_code = kExitOk;
    bool holds_nul = false;
    const size_t count =
        too_long || size > kMaxLineLength ? 0 : SplitFieldViews(line, keep, holds_nul);
    if (too_long || size > kMaxLineLength) {
      outcome.error = kLongLine;
      exit_code = kExitUsage;
    } else if (holds_nul) {
      outcome.error = kNulLine;
      exit_code = kExitUsage;
    } else {
      fields = std::span<const std::string_view>(views.data(), std::min(count, keep.size()));
      if (count != expected) {
        count_error = FieldCountError(expected, count);
        outcome.error = count_error;
        exit_code = kExitUsage;
      } else if (plain && !(MayNameToday(fields) && NamesToday(operation, fields))) {
        // The exports read each field up to a zero byte: one goes in place of the
        // separator or line end after it.
        for (const std::string_view field : fields) {
          data[field.data() + field.size() - data] = '\0';
        }
        AnswerPlain(operation, fields, calendar, flags, reply);
        warnings.See(reply.Days());
        outcome = {.result = reply.result, .is_number = reply.is_number, .error = reply.error};
        exit_code = reply.exit_code;
      } else {
        general = AnswerRequest(operation, std::vector<std::string>(fields.begin(), fields.end()),
                                calendar, flags);
        warnings.See(general.days);
        outcome = {.result = general.result,
                   .is_number = general.is_number,
                   .is_list = general.is_list,
                   .error = general.error};
        exit_code = general.exit_code;
      }
    }
    if (!outcome.error.empty()) {
      status = std::max(status, exit_code);
      output.Write();  // the lines before this one go out before its error
      Warn(err, "line " + std::to_string(number) + ": " + std::string(outcome.error));
    }
    writer->Answer(output.text(), {.line_number = number,
                                   .described = &described,
                                   .fields = fields,
                                   .outcome = outcome,
                                   .general = &general});
    output.LineDone();
  }
  output.Flush();
  return status;
}

}  // namespace tallycal::tool
