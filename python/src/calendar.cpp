// The Calendar class: a calendar file held in memory (the engine's calendar),
// its codes, and the working-day calls on its calendars, scalar and vectorised,
// with the tallycal command's warning for days outside a calendar's holiday
// years, and calls with pandas operands sent to tallycal.pandas.
#include "calendar.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "arrays.h"
#include "dates.h"
#include "engine/calendar.h"
#include "engine/conventions.h"
#include "shared.h"
#include "source/source.h"

namespace tallycal::python {

using namespace pybind11::literals;

namespace {

// Sizes of a calendar file: the eight entries, and the largest file.
constexpr size_t kMinImageSize = 176;
constexpr size_t kMaxImageSize = 65535;
constexpr size_t kCodeLength = 8;

// One calendar of a file, as the calls use it: the engine's entry and the years
// it lists holidays for.
class WorkCalendarView {
 public:
  explicit WorkCalendarView(const engine::Entry& entry) : entry_(&entry) {
    if (entry.has_holidays()) {
      horizon_first_ = entry.horizon_first();
      horizon_last_ = entry.horizon_last();
      horizon_width_ = static_cast<uint32_t>(horizon_last_) - static_cast<uint32_t>(horizon_first_);
    }
  }

  const engine::Entry& entry() const { return *entry_; }
  bool usable() const { return entry_->usable(); }
  bool has_working_weekday() const { return entry_->has_working_weekday(); }
  bool consistent() const { return entry_->consistent(); }
  const std::string& code() const { return entry_->code(); }
  // The years the calendar lists holidays for: from 1 January of its first
  // holiday's year to 31 December of its last one's. A calendar without holidays
  // has no such years: every day lies inside. Without branches, as the loops of
  // vectorised calls test every day they see.
  bool Outside(Units day) const {
    return static_cast<uint32_t>(day) - static_cast<uint32_t>(horizon_first_) > horizon_width_;
  }
  Units horizon_first() const { return horizon_first_; }
  Units horizon_last() const { return horizon_last_; }

  int64_t Count(Units from, Units to) const { return entry_->Count(from, to); }
  bool IsWorkday(Units day) const { return entry_->IsWorkingDay(day); }
  bool Add(Units day, int16_t count, Units& result) const {
    return entry_->Move(day, count, true, result);
  }
  bool Subtract(Units day, int16_t count, Units& result) const {
    return entry_->Move(day, count, false, result);
  }

 private:
  const engine::Entry* entry_;
  Units horizon_first_ = INT32_MIN;  // no holidays: every day inside
  Units horizon_last_ = INT32_MAX;
  uint32_t horizon_width_ = UINT32_MAX;  // horizon_last_ - horizon_first_
};

// ---- pandas

// A pandas Series or Index among a call's operands sends the call to
// tallycal.pandas, which keeps the rows' labels and maps missing values. pandas is
// never imported here: an object of its types can only exist once it is loaded.
PyTypeObject* g_pd_series = nullptr;
PyTypeObject* g_pd_index = nullptr;

bool IsPandas(py::handle o) {
  PyObject* p = o.ptr();
  if (IsText(o) || PyLong_Check(p) || IsDate(o)) return false;
  if (g_pd_series == nullptr) {
    PyObject* pd = PyDict_GetItemString(PyImport_GetModuleDict(), "pandas");
    if (pd == nullptr || !py::hasattr(pd, "Series") || !py::hasattr(pd, "Index")) return false;
    g_pd_series =
        reinterpret_cast<PyTypeObject*>(py::object(py::handle(pd).attr("Series")).release().ptr());
    g_pd_index =
        reinterpret_cast<PyTypeObject*>(py::object(py::handle(pd).attr("Index")).release().ptr());
  }
  return PyObject_TypeCheck(p, g_pd_series) || PyObject_TypeCheck(p, g_pd_index);
}

py::object PandasCall(py::object calendar, const char* call, py::handle code, py::handle a,
                      py::handle b) {
  return py::module_::import("tallycal.pandas").attr("_call")(calendar, call, code, a, b);
}

// ---- the shipped calendars

// The shipped calendar of `code` (upper-cased), which the package holds as
// tallycal/calendars/CODE.toml: through the package's own tallycal._shipped_source,
// which gives (file name, text), or the list of the codes shipped when there is no
// calendar of that code. An OSError reading it is the reason it cannot be read.
source::ShippedFile LoadShipped(const std::string& code) {
  source::ShippedFile f;
  try {
    py::object found = py::module_::import("tallycal").attr("_shipped_source")(code);
    if (py::isinstance<py::tuple>(found)) {
      f.found = true;
      f.file = found[py::int_(0)].cast<std::string>();
      f.text = found[py::int_(1)].cast<std::string>();
    } else {
      f.codes = found.cast<std::vector<std::string>>();
    }
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_OSError)) throw;
    f.error = py::str(e.value()).cast<std::string>();
  }
  return f;
}

std::string UpperCode(std::string code) {
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return code;
}

// The shipped calendar `code` as the package's source holds it, or UnknownCode
// naming the codes shipped (OSError when it cannot be read).
source::ShippedFile FindShipped(const std::string& code) {
  source::ShippedFile f = LoadShipped(UpperCode(code));
  if (f.found) return f;
  if (!f.error.empty())
    Raise(PyExc_OSError, "shipped calendar " + Repr(py::str(code)) + ": " + f.error);
  std::string codes;
  for (const std::string& c : f.codes) codes += (codes.empty() ? "" : ", ") + c;
  Raise(g_unknown_code, "no shipped calendar " + Repr(py::str(code)) + "; the shipped codes are " +
                            (codes.empty() ? "none" : codes));
}

// (code, name, first year, last year, as-of date) of the shipped calendar
// `code`, None for what it lacks: its calendar of that code (else its first),
// the years of its holidays as the built file keeps them, its [about]'s as_of.
py::tuple DescribeShipped(const std::string& code) {
  const source::ShippedFile f = FindShipped(code);
  source::SourceResult read = source::ReadCalendarSource(f.text, f.file, {}, LoadShipped);
  if (!read.errors.empty()) {
    Raise(g_calendar_error, "shipped calendar " + f.file +
                                " has errors: " + source::FormatError(read.errors.front()));
  }
  source::LeaveOutRestDayHolidays(read.calendars);
  const std::string upper = UpperCode(code);
  const source::SourceCalendar* cal = read.calendars.empty() ? nullptr : &read.calendars.front();
  for (const source::SourceCalendar& c : read.calendars) {
    if (c.code == upper) cal = &c;
  }
  py::object name = py::none(), first = py::none(), last = py::none(), as_of = py::none();
  if (cal != nullptr && !cal->name.empty()) name = py::str(cal->name);
  if (cal != nullptr && !cal->holidays.empty()) {
    first = py::int_(engine::DateOf(cal->holidays.front()).year);
    last = py::int_(engine::DateOf(cal->holidays.back()).year);
  }
  if (!read.about.as_of.empty()) {
    as_of = py::module_::import("datetime").attr("date").attr("fromisoformat")(read.about.as_of);
  }
  return py::make_tuple(py::str(upper), name, first, last, as_of);
}

// ---- the holiday horizon

// The tool's quoting of a stored code: printable ASCII as it is, `"` and `\`
// escaped, any other byte as \xNN.
std::string QuotedCode(std::string_view code) {
  std::string out = "\"";
  for (const char c : code) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The tallycal command's warning for a day outside the years a calendar lists
// holidays for, as a UserWarning; each call gives at most one.
void WarnOutsideHorizon(const WorkCalendarView& cal) {
  const int first = engine::DateOf(cal.horizon_first()).year;
  const int last = engine::DateOf(cal.horizon_last()).year;
  const std::string years = first == last
                                ? "in " + std::to_string(first)
                                : "from " + std::to_string(first) + " to " + std::to_string(last);
  const std::string message = "calendar " + QuotedCode(cal.code()) + " lists holidays " + years +
                              " only; outside those years every working weekday counts";
  // Attributed to the caller's line, past the frames of tallycal.pandas.
  Py_ssize_t level = 1;
  PyFrameObject* frame = PyEval_GetFrame();  // borrowed
  Py_XINCREF(frame);
  while (frame != nullptr) {
    PyCodeObject* code = PyFrame_GetCode(frame);
    const std::string file = py::str(code->co_filename).cast<std::string>();
    Py_DECREF(code);
    const std::string_view ours = "/tallycal/pandas.py";
    if (file.size() < ours.size() ||
        file.compare(file.size() - ours.size(), ours.size(), ours) != 0) {
      break;
    }
    PyFrameObject* back = PyFrame_GetBack(frame);  // new reference
    Py_DECREF(frame);
    frame = back;
    ++level;
  }
  Py_XDECREF(frame);
  if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), level) != 0) throw py::error_already_set();
}

// The first and the last day of the days a count looks at, [from, to) or [to,
// from) (a count that ends on 1 January looks at no day of that year).
inline Units CountFirst(Units from, Units to) {
  return std::min(from, to);
}
inline Units CountLast(Units from, Units to) {
  return from == to ? from : std::max(from, to) - 1;
}

// Whether a vectorised call looked at a day outside its calendar's horizon, for
// one warning after the loop. Without branches: dates on both sides of the
// horizon in random order would mispredict them.
struct DaysSeen {
  uint32_t outside = 0;
  void See(const WorkCalendarView& cal, Units lo, Units hi, bool discarded) {
    outside |= (static_cast<uint32_t>(cal.Outside(lo)) | static_cast<uint32_t>(cal.Outside(hi))) &
               static_cast<uint32_t>(!discarded);
  }
  bool Outside() const { return outside != 0; }
};

// The rows of a vectorised call that its caller discards (tallycal.pandas's
// missing values), left out of the horizon warning; none when `rows` is null.
struct Discarded {
  const bool* rows = nullptr;
  bool operator()(py::ssize_t i) const { return rows != nullptr && rows[i]; }
};
using BoolRows = py::array_t<bool, py::array::c_style | py::array::forcecast>;

// ---- the Calendar

class Calendar {
 public:
  Calendar(std::vector<uint8_t> bytes, bool force, std::string name, py::object path)
      : force_(force), name_(std::move(name)), path_(std::move(path)) {
    const size_t size = bytes.size();
    if (size < kMinImageSize) {
      Raise(g_calendar_error, "calendar " + name_ + ": " + std::to_string(size) +
                                  " bytes, shorter than the 176 bytes of the eight entries");
    }
    if (size > kMaxImageSize) {
      Raise(g_calendar_error, "calendar " + name_ + ": longer than 65535 bytes");
    }
    if (!force) {
      const std::vector<std::string> problems = engine::RefusingProblems(bytes);
      if (!problems.empty()) {
        std::string message = "calendar " + name_ +
                              " has problems that change results (force=True loads "
                              "it as the library would):";
        py::tuple list(problems.size());
        for (size_t i = 0; i < problems.size(); ++i) {
          message += "\n  " + problems[i];
          list[i] = py::str(problems[i]);
        }
        py::object error = py::reinterpret_borrow<py::object>(g_calendar_error)(message);
        error.attr("problems") = list;
        PyErr_SetObject(g_calendar_error, error.ptr());
        throw py::error_already_set();
      }
    }
    image_ = engine::Calendar::FromBytes(std::move(bytes));
    if (image_ == nullptr) throw std::bad_alloc();
    for (const std::string& c : engine::SelectableCodes(image_->bytes())) codes_.push_back(c);
    for (uint8_t i = 0; i < 8; ++i) views_.emplace_back(image_->entry(i));
  }

  // Answers by `made`, the engine's calendar of the same bytes with what only a
  // source holds (make-up working days), instead of the one made of the bytes.
  void Adopt(std::unique_ptr<engine::Calendar> made) {
    image_ = std::move(made);
    views_.clear();
    for (uint8_t i = 0; i < 8; ++i) views_.emplace_back(image_->entry(i));
  }

  // The make-up working days of each entry; empty lists for a calendar file.
  std::array<std::vector<int32_t>, 8> MakeUpDays() const {
    std::array<std::vector<int32_t>, 8> out;
    for (uint8_t i = 0; i < 8; ++i) out[i] = image_->entry(i).make_up_days();
    return out;
  }

  static std::shared_ptr<Calendar> FromPath(py::object path, bool force) {
    py::object file_path = py::module_::import("os").attr("fspath")(path);
    py::object f = py::module_::import("io").attr("open")(file_path, "rb");
    py::bytes data;
    try {
      data = f.attr("read")(kMaxImageSize + 1);
    } catch (...) {
      f.attr("close")();
      throw;
    }
    f.attr("close")();
    const std::string_view view = data;
    std::string name = py::str(file_path).cast<std::string>();
    return std::make_shared<Calendar>(std::vector<uint8_t>(view.begin(), view.end()), force,
                                      Quoted(name), file_path);
  }

  static std::shared_ptr<Calendar> FromSource(py::object path) {
    py::object file_path = py::module_::import("os").attr("fspath")(path);
    const std::string name = py::str(file_path).cast<std::string>();
    const std::string text = ReadFile(file_path);
    return Compile(text, name, true, Quoted(name), file_path);
  }

  static std::shared_ptr<Calendar> Shipped(const std::string& code) {
    const source::ShippedFile f = FindShipped(code);
    return Compile(f.text, f.file, true, Quoted(f.file), py::str(f.file), false);
  }

  static std::shared_ptr<Calendar> FromToml(const std::string& text, py::object base_dir) {
    if (base_dir.is_none()) return Compile(text, "<toml>", false, "source", py::none());
    const std::string dir =
        py::str(py::module_::import("os").attr("fspath")(base_dir)).cast<std::string>();
    return Compile(text, dir + (dir.empty() || dir.back() == '/' ? "" : "/") + "<toml>", true,
                   "source", py::none());
  }

  // A pickled Calendar: its file's bytes, checked again as from_bytes checks
  // them, under the path it was first loaded from (the file is not read).
  // A calendar from a source also carries its holiday names.
  // A calendar from a source also carries its holiday names and its make-up
  // working days (by entry).
  static std::shared_ptr<Calendar> FromPickle(const py::bytes& data, bool force, py::object path,
                                              py::object names, py::object make_up,
                                              py::object kept) {
    if (!kept.is_none()) return FromKeptSource(kept, path);
    const std::string_view view = data;
    std::string name = path.is_none() ? "image" : Quoted(py::str(path).cast<std::string>());
    std::vector<uint8_t> bytes(view.begin(), view.end());
    auto cal = std::make_shared<Calendar>(bytes, force, std::move(name), std::move(path));
    if (!names.is_none()) cal->names_ = names.cast<HolidayNames>();
    if (!make_up.is_none()) {
      std::unique_ptr<engine::Calendar> made = engine::Calendar::FromBytes(
          std::move(bytes), make_up.cast<std::array<std::vector<int32_t>, 8>>());
      if (made == nullptr) throw std::bad_alloc();
      cal->Adopt(std::move(made));
    }
    return cal;
  }

  py::tuple reduce() const {
    // A function of the package's Python part: pickle refers to it by name.
    py::object restore = py::module_::import("tallycal").attr("_restore");
    if (source_) {
      return py::make_tuple(
          restore, py::make_tuple(image(), force_, path_, py::none(), py::none(),
                                  py::make_tuple(py::bytes(source_->text), source_->file_name,
                                                 py::cast(source_->files))));
    }
    const std::array<std::vector<int32_t>, 8> make_up = MakeUpDays();
    const bool has_make_up = std::any_of(make_up.begin(), make_up.end(),
                                         [](const std::vector<int32_t>& d) { return !d.empty(); });
    if (has_make_up) {
      return py::make_tuple(
          restore, py::make_tuple(image(), force_, path_, py::cast(names_), py::cast(make_up)));
    }
    if (names_.empty()) return py::make_tuple(restore, py::make_tuple(image(), force_, path_));
    return py::make_tuple(restore, py::make_tuple(image(), force_, path_, py::cast(names_)));
  }

  // The holidays of a code's calendar in [start, end], as `tallycal holidays
  // FROM TO` lists them: (date, name) in date order, the name None where the
  // calendar has none (every holiday of a calendar file).
  py::object Holidays(py::handle code, py::handle start, py::handle end, bool as_frame) const {
    const WorkCalendarView& cal = Resolve(code);
    const Units from = UnitsOf(start), to = UnitsOf(end);
    if (to < from) {
      RaiseValue("end " + engine::UnitsToSql(to) + " is before start " + engine::UnitsToSql(from));
    }
    std::vector<Units> days;
    const engine::Entry& entry = cal.entry();
    for (int32_t i = 0; i < entry.holiday_count(); ++i) {
      const Units day = entry.holiday(i);
      if (day >= from && day <= to) days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    const auto found = names_.find(cal.code());
    const std::map<int32_t, std::string>* names = found == names_.end() ? nullptr : &found->second;
    py::list dates, labels;
    for (const Units day : days) {
      dates.append(DateOf(day));
      py::object label = py::none();
      if (names != nullptr) {
        const auto name = names->find(day);
        if (name != names->end()) label = py::str(name->second);
      }
      labels.append(label);
    }
    if (as_frame) {
      const py::module_ pd = py::module_::import("pandas");
      py::dict columns;
      columns["date"] = pd.attr("to_datetime")(dates);
      columns["name"] = pd.attr("Series")(labels, "dtype"_a = "object");
      return pd.attr("DataFrame")(columns, "columns"_a = py::make_tuple("date", "name"));
    }
    py::list out;
    for (size_t i = 0; i < days.size(); ++i) out.append(py::make_tuple(dates[i], labels[i]));
    return out;
  }

  // Equal files give equal tokens, so Dask names a graph's calendar key by content
  // (with hours, which no file holds, by the source's text too).
  py::tuple dask_token() const {
    py::object digest = py::module_::import("hashlib").attr("sha256")(image());
    if (source_) {
      digest.attr("update")(py::bytes(source_->text));
      for (const auto& [file, text] : source_->files) {
        digest.attr("update")(py::bytes(file + '\0' + text));
      }
    }
    return py::make_tuple("tallycal.Calendar", digest.attr("hexdigest")(), force_);
  }

  static std::shared_ptr<Calendar> FromBytes(const py::buffer& data, bool force) {
    const py::buffer_info info = data.request();
    const auto* p = static_cast<const uint8_t*>(info.ptr);
    const auto size = static_cast<size_t>(info.size * info.itemsize);
    return std::make_shared<Calendar>(std::vector<uint8_t>(p, p + size), force, "image",
                                      py::none());
  }

  py::bytes image() const {
    const auto& b = image_->bytes();
    return py::bytes(reinterpret_cast<const char*>(b.data()), b.size());
  }
  bool force() const { return force_; }
  py::object path() const { return path_; }
  py::tuple codes() const { return py::cast(codes_); }

  std::string repr() const {
    std::string out = "tallycal.Calendar(" + (path_.is_none() ? "image" : name_) + ", codes=(";
    for (size_t i = 0; i < codes_.size(); ++i) out += (i ? ", " : "") + Quoted(codes_[i]);
    if (codes_.size() == 1) out += ",";
    return out + ")" + (force_ ? ", force=True" : "") + ")";
  }

  // The calendar a code selects, as the working-day exports select it.
  const WorkCalendarView& Resolve(py::handle code) const {
    if (!IsText(code)) {
      throw py::type_error("a calendar code must be a str, not " +
                           std::string(Py_TYPE(code.ptr())->tp_name));
    }
    const std::string_view text = TextOf(code, "calendar code");
    const int index = text.size() > kCodeLength ? -1 : SelectedIndex(image_->Select(text));
    if (index < 0) {
      std::string codes;
      for (size_t i = 0; i < codes_.size(); ++i) codes += (i ? ", " : "") + codes_[i];
      Raise(g_unknown_code, "no calendar " + Repr(code) + " in " + name_ + "; its codes are " +
                                (codes.empty() ? "none" : codes));
    }
    const WorkCalendarView& cal = views_[static_cast<size_t>(index)];
    if (!cal.usable()) {
      Raise(g_calendar_error, "calendar " + Repr(code) + " of " + name_ +
                                  " has holidays outside the file; the library makes no call "
                                  "on it");
    }
    return cal;
  }

  // The code's calendar looked up as the calls look it up, raising as they do.
  void RequireCode(py::handle code) const { Resolve(code); }

  // ---- the calls

  py::object Count(py::handle code, py::handle begin, py::handle end,
                   py::handle discarded = py::none()) const {
    const WorkCalendarView& cal = Resolve(code);
    if (!IsArrayLike(begin) && !IsArrayLike(end)) {
      const Units from = UnitsOf(begin), to = UnitsOf(end);
      py::int_ out(cal.Count(from, to));
      if (cal.Outside(CountFirst(from, to)) || cal.Outside(CountLast(from, to))) {
        WarnOutsideHorizon(cal);
      }
      return out;
    }
    BoolRows mask;
    DaysSeen seen;
    Ticks ta, tb;
    if (TicksOf(begin, ta) && TicksOf(end, tb)) {
      const auto pair = BroadcastPair(ta.view, tb.view);
      const Discarded skip = DiscardedRows(discarded, pair.n, mask);
      py::array_t<int64_t> out = ResultArray<int64_t>(pair.shape);
      int64_t* dst = out.mutable_data();
      bool done = true;
      {
        py::gil_scoped_release release;
        const int64_t* a = pair.a;
        const int64_t* b = pair.b;
        for (py::ssize_t i = 0; i < pair.n; ++i, a += pair.a_step, b += pair.b_step) {
          Units from = 0, to = 0;
          if (!UnitsOfTicks(*a, ta.per_day, from) || !UnitsOfTicks(*b, tb.per_day, to)) {
            done = false;
            break;
          }
          dst[i] = cal.Count(from, to);
          seen.See(cal, CountFirst(from, to), CountLast(from, to), skip(i));
        }
      }
      if (done) {
        if (seen.Outside()) WarnOutsideHorizon(cal);
        return out;
      }
      seen = {};  // the general route names the element at fault
    }
    const auto pair = BroadcastPair(DatesIn(begin, "begin"), DatesIn(end, "end"));
    const Discarded skip = DiscardedRows(discarded, pair.n, mask);
    py::array_t<int64_t> out = ResultArray<int64_t>(pair.shape);
    int64_t* dst = out.mutable_data();
    {
      py::gil_scoped_release release;
      const Units* a = pair.a;
      const Units* b = pair.b;
      for (py::ssize_t i = 0; i < pair.n; ++i, a += pair.a_step, b += pair.b_step) {
        dst[i] = cal.Count(*a, *b);
        seen.See(cal, CountFirst(*a, *b), CountLast(*a, *b), skip(i));
      }
    }
    if (seen.Outside()) WarnOutsideHorizon(cal);
    return out;
  }

  // Working days of [begin, end] as NETWORKDAYS (begin <= end), minus those of
  // [end, begin] else; dates up to 9999-12-31.
  py::object CountInclusive(py::handle code, py::handle begin, py::handle end,
                            py::handle discarded = py::none()) const {
    const WorkCalendarView& cal = Resolve(code);
    engine::EntryMoves moves(cal.entry());
    engine::Conventions conventions(moves);
    if (!IsArrayLike(begin) && !IsArrayLike(end)) {
      const Units from = ConventionDay(UnitsOf(begin), ""), to = ConventionDay(UnitsOf(end), "");
      py::int_ out(conventions.InclusiveCount(cal.Count(from, to), from, to));
      if (cal.Outside(std::min(from, to)) || cal.Outside(std::max(from, to))) {
        WarnOutsideHorizon(cal);
      }
      return out;
    }
    const auto pair = BroadcastPair(DatesIn(begin, "begin"), DatesIn(end, "end"));
    BoolRows mask;
    const Discarded skip = DiscardedRows(discarded, pair.n, mask);
    py::array_t<int64_t> out = ResultArray<int64_t>(pair.shape);
    int64_t* dst = out.mutable_data();
    DaysSeen seen;
    const Units* a = pair.a;
    const Units* b = pair.b;
    for (py::ssize_t i = 0; i < pair.n; ++i, a += pair.a_step, b += pair.b_step) {
      if (*a > engine::kLastSqlUnits || *b > engine::kLastSqlUnits) {
        const std::string where = "element " + IndexText(pair.shape, i) + ": ";
        ConventionDay(*a, where);
        ConventionDay(*b, where);
      }
      const Units from = *a, to = *b;
      dst[i] = conventions.InclusiveCount(cal.Count(from, to), from, to);
      seen.See(cal, std::min(from, to), std::max(from, to), skip(i));
    }
    if (seen.Outside()) WarnOutsideHorizon(cal);
    return out;
  }

  // `date` rolled onto a working day by a convention, as `tallycal roll`.
  py::object Roll(py::handle code, py::handle date, const std::string& convention) const {
    const WorkCalendarView& cal = Resolve(code);
    const std::optional<engine::RollConvention> which = engine::RollConventionNamed(convention);
    if (!which) {
      RaiseValue("convention " + Quoted(convention) +
                 " is not one of following, preceding, modified-following, modified-preceding");
    }
    engine::EntryMoves moves(cal.entry());
    engine::Conventions conventions(moves);
    // `where` names the element for a message, made only on a failure.
    auto roll = [&](Units day, auto where) {
      if (day > engine::kLastSqlUnits) ConventionDay(day, where());
      const std::optional<int32_t> rolled = conventions.RollBy(day, *which);
      if (!rolled) RaiseValue(where() + conventions.error);
      return *rolled;
    };
    if (!IsArrayLike(date)) {
      const Units day = UnitsOf(date);
      const Units rolled = roll(day, [] { return std::string(); });
      py::object out = DateOf(rolled);
      if (cal.Outside(day) || cal.Outside(rolled)) WarnOutsideHorizon(cal);
      return out;
    }
    const py::array_t<Units> days = UnitsArray(date, "date");
    py::array out(DayDtype(), ShapeOf(days));
    auto* dst = static_cast<int64_t*>(out.mutable_data());
    const Units* src = days.data();
    DaysSeen seen;
    const std::vector<py::ssize_t> shape = ShapeOf(days);
    for (py::ssize_t i = 0; i < days.size(); ++i) {
      const auto where = [&] { return "element " + IndexText(shape, i) + ": "; };
      const Units rolled = roll(src[i], where);
      if (DaysFromUnits(rolled, dst[i]) != DayStatus::kOk) {
        RaiseValue(where() + NotGregorian(rolled));
      }
      seen.See(cal, src[i], rolled, false);
    }
    if (seen.Outside()) WarnOutsideHorizon(cal);
    return out;
  }

  // The n-th working day of a month, from its first (n > 0) or its last (n < 0),
  // as `tallycal nth`.
  py::object Nth(py::handle code, int year, int month, int n) const {
    const WorkCalendarView& cal = Resolve(code);
    if (year < 1900 || year > 9999 || month < 1 || month > 12) {
      RaiseValue("month " + std::to_string(year) + "-" + std::to_string(month) +
                 " lies outside 1900-01 to 9999-12");
    }
    if (n == 0 || n < -32767 || n > 32767) {
      RaiseValue("n " + std::to_string(n) +
                 " is not a whole number from 1 to 32767 or -32767 to -1");
    }
    engine::EntryMoves moves(cal.entry());
    engine::Conventions conventions(moves);
    const engine::NthDay nth = conventions.Nth(n, year, month);
    if (nth.outcome != engine::NthDay::Outcome::kFound) RaiseValue(nth.error);
    py::object out = DateOf(nth.day);
    if (cal.Outside(nth.first) || cal.Outside(nth.last)) WarnOutsideHorizon(cal);
    return out;
  }

  py::object IsWorkday(py::handle code, py::handle date, py::handle discarded = py::none()) const {
    const WorkCalendarView& cal = Resolve(code);
    if (!IsArrayLike(date)) {
      const Units day = UnitsOf(date);
      py::bool_ out(cal.IsWorkday(day));
      if (cal.Outside(day)) WarnOutsideHorizon(cal);
      return out;
    }
    const py::array_t<Units> days = UnitsArray(date, "date");
    py::array_t<bool> out(ShapeOf(days));
    bool* dst = out.mutable_data();
    const Units* src = days.data();
    const py::ssize_t n = days.size();
    BoolRows mask;
    const Discarded skip = DiscardedRows(discarded, n, mask);
    DaysSeen seen;
    {
      py::gil_scoped_release release;
      for (py::ssize_t i = 0; i < n; ++i) {
        dst[i] = cal.IsWorkday(src[i]);
        seen.See(cal, src[i], src[i], skip(i));
      }
    }
    if (seen.Outside()) WarnOutsideHorizon(cal);
    return out;
  }

  py::object Move(py::handle code, py::handle date, py::handle count, int direction,
                  py::handle discarded = py::none()) const {
    const WorkCalendarView& cal = Resolve(code);
    if (!IsArrayLike(date) && !IsArrayLike(count)) {
      const Units day = UnitsOf(date);
      const int16_t n = CountOf(count);
      Units moved = 0;
      if (!MoveOne(cal, day, n, direction, moved)) MoveFailed(cal, code, day, n, direction, "");
      py::object out = DateOf(moved);
      if (cal.Outside(day) || cal.Outside(moved)) WarnOutsideHorizon(cal);
      return out;
    }
    BoolRows mask;
    DaysSeen seen;
    Ticks td;
    if (TicksOf(date, td)) {
      py::object moved = MoveTicks(cal, td, count, direction, discarded, mask, seen);
      if (!moved.is_none()) {
        if (seen.Outside()) WarnOutsideHorizon(cal);
        return moved;
      }
      seen = {};  // the general route names the element at fault
    }
    py::array_t<Units> days = IsArrayLike(date) ? UnitsArray(date, "date") : Scalar(UnitsOf(date));
    py::array_t<int16_t> counts =
        IsArrayLike(count) ? CountArray(count, "count") : Scalar(CountOf(count));
    const auto pair = BroadcastPair(days, counts);
    const Discarded skip = DiscardedRows(discarded, pair.n, mask);
    py::array out(DayDtype(), pair.shape);
    auto* dst = static_cast<int64_t*>(out.mutable_data());
    py::ssize_t bad = -1;
    bool not_gregorian = false;
    {
      py::gil_scoped_release release;
      const Units* a = pair.a;
      const int16_t* b = pair.b;
      for (py::ssize_t i = 0; i < pair.n; ++i, a += pair.a_step, b += pair.b_step) {
        Units moved = 0;
        if (!MoveOne(cal, *a, *b, direction, moved)) {
          bad = i;
          break;
        }
        if (DaysFromUnits(moved, dst[i]) != DayStatus::kOk) {
          bad = i;
          not_gregorian = true;
          break;
        }
        seen.See(cal, *a, moved, skip(i));
      }
    }
    if (bad >= 0) {
      const Units day = pair.a[bad * pair.a_step];
      const int16_t n = pair.b[bad * pair.b_step];
      const std::string where = "element " + IndexText(pair.shape, bad) + ": ";
      if (not_gregorian) {
        Units moved = 0;
        MoveOne(cal, day, n, direction, moved);
        RaiseValue(where + NotGregorian(moved));
      }
      MoveFailed(cal, code, day, n, direction, where);
    }
    if (seen.Outside()) WarnOutsideHorizon(cal);
    return out;
  }

  // ---- working hours: instants are int64 seconds since 1970-01-01T00:00:00Z,
  // kNaT in any operand gives kNaT out (tallycal.hours converts the types)

  // The working hours of the code's calendar; CalendarError when it has none.
  const hours::Schedule& ScheduleFor(py::handle code) const {
    const WorkCalendarView& cal = Resolve(code);
    const auto index = static_cast<uint8_t>(&cal - views_.data());
    const hours::Schedule* s = image_->hours(index);
    if (s == nullptr) {
      Raise(g_calendar_error,
            "calendar " + Repr(code) + " of " + name_ +
                " has no working hours (a source gives them with timezone and hours)");
    }
    return *s;
  }

  bool HasHours(py::handle code) const {
    const WorkCalendarView& cal = Resolve(code);
    return image_->hours(static_cast<uint8_t>(&cal - views_.data())) != nullptr;
  }

  // (zone name, first instant, last instant) of the code's hours.
  py::tuple HoursInfo(py::handle code) const {
    const hours::Schedule& s = ScheduleFor(code);
    return py::make_tuple(s.zone().name, s.first(), s.last());
  }

  // calendar.<call> over int64 operands `a` (and `b`), broadcast, with the GIL
  // released: int64 results (is_open: int8, 1 or 0), kNaT (is_open: -1) where an
  // operand is kNaT. ValueError naming the element (none for 0-d operands) for an
  // instant outside the hours or a call the hours hold no answer to.
  // `per_second`: the units a second of the instants in (`a`, and `b` of
  // working_time) counts (1, 1,000, 1,000,000 or 10^9: datetime64[s] to [ns] as
  // int64, read rounded down to whole seconds); `out_per_second` the same of the
  // durations and instants out (not of local and offset). Long operands are
  // shared among threads (Shared, in shared.h).
  py::object HoursCall(const std::string& call, py::handle code, py::handle a, py::handle b,
                       int64_t per_second, int64_t out_per_second) const {
    const hours::Schedule& s = ScheduleFor(code);
    static const std::map<std::string, int> kCalls = {
        {"working_time", 0},   {"add", 1},        {"is_open", 2},
        {"next_open", 3},      {"next_close", 4}, {"previous_open", 5},
        {"previous_close", 6}, {"local", 7},      {"offset", 8}};
    const auto found = kCalls.find(call);
    if (found == kCalls.end()) throw py::value_error("no call " + call);
    if (per_second != 1 && per_second != 1000 && per_second != 1000000 && per_second != 1000000000)
      throw py::value_error("per_second must be 1, 1000, 1000000 or 1000000000");
    if (out_per_second < 1 || out_per_second > 1000000000)
      throw py::value_error("out_per_second must be 1 to 1000000000");
    const int which = found->second;
    using Int64s = py::array_t<int64_t, py::array::c_style | py::array::forcecast>;
    const py::array_t<int64_t> av = Int64s::ensure(a);
    const py::array_t<int64_t> bv = Int64s::ensure(b.is_none() ? py::int_(0) : b);
    if (!av || !bv) throw py::error_already_set();
    const auto pair = BroadcastPair(av, bv);
    py::array out = which == 2 ? py::array(ResultArray<int8_t>(pair.shape))
                               : py::array(ResultArray<int64_t>(pair.shape));
    void* dst = out.mutable_data();
    const int64_t scale = which == 7 || which == 8 ? 1 : out_per_second;
    // The rows [begin, end): the first at fault (or -1) and why: 1 outside the
    // hours, 2 no result.
    struct Fault {
      py::ssize_t bad = -1;
      int why = 0;
    };
    const auto rows = [&](auto per, py::ssize_t begin, py::ssize_t end) {
      constexpr int64_t kPer = decltype(per)::value;
      Fault fault;
      const int64_t* x = pair.a + begin * pair.a_step;
      const int64_t* y = pair.b + begin * pair.b_step;
      for (py::ssize_t i = begin; i < end; ++i, x += pair.a_step, y += pair.b_step) {
        if (*x == kNaT || (which <= 1 && *y == kNaT)) {
          if (which == 2) {
            static_cast<int8_t*>(dst)[i] = -1;
          } else {
            static_cast<int64_t*>(dst)[i] = kNaT;
          }
          continue;
        }
        const int64_t t = FloorSeconds<kPer>(*x), u = which == 0 ? FloorSeconds<kPer>(*y) : *y;
        std::optional<int64_t> r;
        if (which == 7) {
          // A local time: its only or first occurrence, after a skipped stretch.
          if (t >= hours::LocalMidnight(hours::kFirstHoursDay) - hours::kDaySeconds &&
              t <= hours::LocalMidnight(hours::kLastHoursDay + 2)) {
            const int64_t instant = hours::ResolveLocal(s.zone(), t);
            if (instant >= s.first() && instant <= s.last()) r = instant;
          }
          if (!r) return Fault{i, 1};
          static_cast<int64_t*>(dst)[i] = *r;
          continue;
        }
        if (t < s.first() || t > s.last() || (which == 0 && (u < s.first() || u > s.last())))
          return Fault{i, 1};
        switch (which) {
          case 0:
            // The two forms without an optional: the range is checked above.
            static_cast<int64_t*>(dst)[i] = s.WorkingTimeWithin(t, u) * scale;
            continue;
          case 1: {
            int64_t deadline = 0;
            if (!s.AddWithin(t, u, deadline)) return Fault{i, 2};
            static_cast<int64_t*>(dst)[i] = deadline * scale;
            continue;
          }
          case 2: {
            const std::optional<bool> open = s.IsOpen(t);
            if (open) r = *open ? 1 : 0;
            break;
          }
          case 3:
            r = s.NextOpen(t);
            break;
          case 4:
            r = s.NextClose(t);
            break;
          case 5:
            r = s.PreviousOpen(t);
            break;
          case 6:
            r = s.PreviousClose(t);
            break;
          default:
            r = s.zone().OffsetAt(t);
            break;
        }
        if (!r) return Fault{i, 2};
        if (which == 2) {
          static_cast<int8_t*>(dst)[i] = static_cast<int8_t>(*r);
        } else {
          static_cast<int64_t*>(dst)[i] = *r * scale;
        }
      }
      return fault;
    };
    const auto span = [&](py::ssize_t begin, py::ssize_t end) {
      switch (per_second) {
        case 1:
          return rows(std::integral_constant<int64_t, 1>{}, begin, end);
        case 1000:
          return rows(std::integral_constant<int64_t, 1000>{}, begin, end);
        case 1000000:
          return rows(std::integral_constant<int64_t, 1000000>{}, begin, end);
        default:
          return rows(std::integral_constant<int64_t, 1000000000>{}, begin, end);
      }
    };
    Fault fault;
    {
      py::gil_scoped_release release;
      fault = Shared(pair.n, span);
    }
    const py::ssize_t bad = fault.bad;
    const int why = fault.why;
    if (bad >= 0) {
      const std::string where =
          pair.shape.empty() ? "" : "element " + IndexText(pair.shape, bad) + ": ";
      const auto seconds = [&](int64_t v) { return v / per_second - (v % per_second < 0 ? 1 : 0); };
      const int64_t t = seconds(pair.a[bad * pair.a_step]);
      const int64_t u = which == 0 ? seconds(pair.b[bad * pair.b_step]) : pair.b[bad * pair.b_step];
      const std::string range = "the hours' range, " + InstantText(s.first()) + " to " +
                                InstantText(s.last()) +
                                " (the local days 1900-01-01 to "
                                "2099-12-31)";
      if (which == 7) {
        RaiseValue(where + "local time " + InstantText(t, false) + " lies outside " + range);
      }
      if (why == 1) {
        const int64_t at = (t < s.first() || t > s.last()) ? t : u;
        RaiseValue(where + "instant " + InstantText(at) + " lies outside " + range);
      }
      static const char* const kNone[] = {"no working time",
                                          "no deadline",
                                          "no answer",
                                          "no opening",
                                          "no closing",
                                          "no opening",
                                          "no closing",
                                          "",
                                          ""};
      std::string what = kNone[which];
      if (which == 1) {
        what += " for " + std::string(u < 0 ? "-" : "") + DurationText(u < 0 ? -u : u) +
                " of working time";
      }
      RaiseValue(where + what +
                 (which == 1   ? " from "
                  : which >= 5 ? " before "
                               : " after ") +
                 InstantText(t) + " within " + range);
    }
    return out;
  }

  // The sessions opening on the days [from, to) as an int64 array of (open, close)
  // rows.
  py::array_t<int64_t> HoursSessions(py::handle code, py::handle start, py::handle end) const {
    const hours::Schedule& s = ScheduleFor(code);
    const Units from = UnitsOf(start), to = UnitsOf(end);
    if (to < from) {
      RaiseValue("end " + engine::UnitsToSql(to) + " is before start " + engine::UnitsToSql(from));
    }
    if (from < hours::kFirstHoursDay || to > hours::kLastHoursDay + 1) {
      RaiseValue("sessions of " + engine::UnitsToSql(from) + " to " + engine::UnitsToSql(to) +
                 ": hours cover the days 1900-01-01 to 2099-12-31 only");
    }
    std::optional<std::vector<hours::Session>> sessions;
    {
      py::gil_scoped_release release;
      sessions = s.Sessions(from, to);
    }
    if (!sessions) {
      RaiseValue("sessions of " + engine::UnitsToSql(from) + " to " + engine::UnitsToSql(to) +
                 ": outside the hours' days");
    }
    py::array_t<int64_t> out(
        std::vector<py::ssize_t>{static_cast<py::ssize_t>(sessions->size()), 2});
    int64_t* dst = out.mutable_data();
    for (const hours::Session& one : *sessions) {
      *dst++ = one.open;
      *dst++ = one.close;
    }
    return out;
  }

 private:
  // An instant as RFC 3339 in UTC ("2024-03-10T07:00:00Z"), or a local time
  // without the Z.
  static std::string InstantText(int64_t t, bool utc = true) {
    int64_t days = t / 86400, rest = t % 86400;
    if (rest < 0) {
      rest += 86400;
      --days;
    }
    const Civil c = CivilFromDays(days);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d%s",
                  static_cast<long long>(c.year), static_cast<int>(c.month),
                  static_cast<int>(c.day), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60), utc ? "Z" : "");
    return text;
  }
  static std::string DurationText(int64_t seconds) {
    char text[40];
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
  }

  template <typename T>
  static py::array_t<T> Scalar(T v) {
    py::array_t<T> a(std::vector<py::ssize_t>{});
    *a.mutable_data() = v;
    return a;
  }

  static py::array_t<Units> DatesIn(py::handle o, const char* name) {
    return IsArrayLike(o) ? UnitsArray(o, name) : Scalar(UnitsOf(o));
  }

  // Moves of a datetime64 array by int64 counts (an array or an int), converted
  // inside the loop; None when the counts are of another kind or any element
  // fails, for the general route to answer.
  static py::object MoveTicks(const WorkCalendarView& cal, const Ticks& td, py::handle count,
                              int direction, py::handle discarded, BoolRows& mask,
                              DaysSeen& seen_out) {
    py::array_t<int64_t> counts;
    if (PyLong_Check(count.ptr())) {
      counts = Scalar(int64_t{CountOf(count)});
    } else if (py::isinstance<py::array>(count) &&
               py::reinterpret_borrow<py::array>(count).dtype().is(py::dtype::of<int64_t>())) {
      counts = py::reinterpret_borrow<py::array_t<int64_t>>(count);
    } else {
      return py::none();
    }
    const auto pair = BroadcastPair(td.view, counts);
    const Discarded skip = DiscardedRows(discarded, pair.n, mask);
    py::array out(DayDtype(), pair.shape);
    auto* dst = static_cast<int64_t*>(out.mutable_data());
    bool done = true;
    DaysSeen seen;  // a local: the calls in the loop cannot reach it
    {
      py::gil_scoped_release release;
      const int64_t* a = pair.a;
      const int64_t* b = pair.b;
      for (py::ssize_t i = 0; i < pair.n; ++i, a += pair.a_step, b += pair.b_step) {
        Units day = 0, moved = 0;
        if (*b < -kMaxMove || *b > kMaxMove || !UnitsOfTicks(*a, td.per_day, day) ||
            !MoveOne(cal, day, static_cast<int16_t>(*b), direction, moved) ||
            DaysFromUnits(moved, dst[i]) != DayStatus::kOk) {
          done = false;
          break;
        }
        seen.See(cal, day, moved, skip(i));
      }
    }
    seen_out = seen;
    return done ? py::object(out) : py::object(py::none());
  }

  // The rows of `discarded` (None, or a bool array of the call's n rows, kept
  // alive in `mask`) as Discarded.
  static Discarded DiscardedRows(py::handle discarded, py::ssize_t n, BoolRows& mask) {
    if (discarded.is_none()) return {};
    mask = BoolRows::ensure(discarded);
    // Rows that do not match the call's: its caller then refuses the result.
    if (!mask || mask.size() != n) return {};
    return {mask.data()};
  }

  static bool MoveOne(const WorkCalendarView& cal, Units day, int16_t n, int direction,
                      Units& out) {
    return direction > 0 ? cal.Add(day, n, out) : cal.Subtract(day, n, out);
  }

  [[noreturn]] void MoveFailed(const WorkCalendarView& cal, py::handle code, Units day, int16_t n,
                               int direction, const std::string& where) const {
    const std::string move = engine::UnitsToSql(day) + (direction > 0 ? " + " : " - ") +
                             std::to_string(n) + " working days on calendar " + Repr(code);
    if (!cal.has_working_weekday()) {
      Raise(g_calendar_error, where + move + ": the calendar has no working weekday");
    }
    if (!cal.consistent()) {
      Raise(g_calendar_error, where + move +
                                  ": no result (the calendar's WorkDaysPerWeek does not match "
                                  "its weekday flags, so the move may never end, or it leaves "
                                  "1900-01-01..32767-12-31)");
    }
    RaiseValue(where + move + " leaves 1900-01-01..32767-12-31, the library's range");
  }

  bool force_;
  std::string name_;
  py::object path_;
  // The holiday names of a calendar from a source, by code and day; empty else.
  using HolidayNames = std::map<std::string, std::map<int32_t, std::string>>;
  HolidayNames names_;
  // A file's text, through Python's io (its OSError as it is).
  static std::string ReadFile(py::handle path) {
    py::object f = py::module_::import("io").attr("open")(path, "rb");
    py::bytes data;
    try {
      data = f.attr("read")();
    } catch (...) {
      f.attr("close")();
      throw;
    }
    f.attr("close")();
    return std::string(std::string_view(data));
  }

  // The calendar `calendar build` makes of a source named `file_name`, its
  // includes read from the file system when `files`.
  // What the build says of a shipped calendar's source (the holidays on rest
  // days it leaves out) is the catalogue's business, so `warn` is false for one.
  static std::shared_ptr<Calendar> Compile(const std::string& text, const std::string& file_name,
                                           bool files, std::string name, py::object path,
                                           bool warn = true) {
    source::SourceLoader load;
    // The texts of the files the source includes, kept for a pickle of a calendar
    // with hours, which is compiled again from them.
    auto read = std::make_shared<std::map<std::string, std::string>>();
    if (files) {
      load = [read](const std::string& include) {
        source::SourceFile f;
        try {
          f.text = ReadFile(py::str(include));
          f.found = true;
          (*read)[include] = f.text;
        } catch (py::error_already_set& e) {
          if (!e.matches(PyExc_OSError)) throw;
          const py::object why = e.value().attr("strerror");
          f.error =
              why.is_none() ? py::str(e.value()).cast<std::string>() : why.cast<std::string>();
        }
        return f;
      };
    }
    engine::SourceCalendar made = engine::Calendar::FromSource(text, file_name, load, LoadShipped);
    if (made.calendar == nullptr) {
      std::string message = "calendar source " + name + " has errors:";
      py::tuple list(made.errors.size());
      for (size_t i = 0; i < made.errors.size(); ++i) {
        message += "\n  " + made.errors[i];
        list[i] = py::str(made.errors[i]);
      }
      py::object error = py::reinterpret_borrow<py::object>(g_calendar_error)(message);
      error.attr("errors") = list;
      PyErr_SetObject(g_calendar_error, error.ptr());
      throw py::error_already_set();
    }
    for (const std::string& w : warn ? made.warnings : std::vector<std::string>{}) {
      if (PyErr_WarnEx(PyExc_UserWarning, w.c_str(), 2) != 0) {
        throw py::error_already_set();
      }
    }
    const std::span<const uint8_t> bytes = made.calendar->bytes();
    auto cal = std::make_shared<Calendar>(std::vector<uint8_t>(bytes.begin(), bytes.end()), false,
                                          std::move(name), std::move(path));
    cal->names_ = std::move(made.holiday_names);
    // The source's own calendar, which holds its make-up working days and its
    // working hours; a calendar with hours keeps its source for a pickle.
    bool has_hours = false;
    for (uint8_t i = 0; i < 8; ++i) has_hours = has_hours || made.calendar->hours(i) != nullptr;
    if (has_hours) cal->source_ = SourceKept{text, file_name, std::move(*read)};
    if (made.make_up_days || has_hours) cal->Adopt(std::move(made.calendar));
    return cal;
  }

  // A day of the conventions: 1900-01-01 to 9999-12-31.
  static Units ConventionDay(Units day, const std::string& where) {
    if (day > engine::kLastSqlUnits) {
      RaiseValue(where +
                 engine::UnitsToSql(day).replace(0, 4, std::to_string(engine::DateOf(day).year)) +
                 " lies after 9999-12-31, the last day of the conventions");
    }
    return day;
  }

  static int SelectedIndex(const engine::Selection& s) {
    return s.outcome == engine::SelectOutcome::kSelected ? s.index : -1;
  }

  // A pickled calendar with hours: compiled again from its source's text and the
  // texts of the files it included, as they were read when it was first made.
  static std::shared_ptr<Calendar> FromKeptSource(py::handle kept, py::object path) {
    const std::string text = kept[py::int_(0)].cast<std::string>();
    const std::string file_name = kept[py::int_(1)].cast<std::string>();
    auto files = std::make_shared<std::map<std::string, std::string>>(
        kept[py::int_(2)].cast<std::map<std::string, std::string>>());
    source::SourceLoader load = [files](const std::string& include) {
      source::SourceFile f;
      const auto found = files->find(include);
      if (found == files->end()) {
        f.error = "not among the files the pickled calendar included";
      } else {
        f.found = true;
        f.text = found->second;
      }
      return f;
    };
    const std::string name = path.is_none() ? "source" : Quoted(py::str(path).cast<std::string>());
    engine::SourceCalendar made = engine::Calendar::FromSource(text, file_name, load, LoadShipped);
    if (made.calendar == nullptr) {
      Raise(g_calendar_error, "pickled calendar source " + name + " no longer compiles: " +
                                  (made.errors.empty() ? "" : made.errors.front()));
    }
    const std::span<const uint8_t> bytes = made.calendar->bytes();
    auto cal = std::make_shared<Calendar>(std::vector<uint8_t>(bytes.begin(), bytes.end()), false,
                                          name, std::move(path));
    cal->names_ = std::move(made.holiday_names);
    cal->source_ = SourceKept{text, file_name, *files};
    cal->Adopt(std::move(made.calendar));
    return cal;
  }

  struct SourceKept {
    std::string text, file_name;
    std::map<std::string, std::string> files;
  };
  std::optional<SourceKept> source_;
  std::unique_ptr<engine::Calendar> image_;
  std::vector<WorkCalendarView> views_;
  std::vector<std::string> codes_;
};

}  // namespace

void BindCalendar(py::module_& m) {
  m.def("_describe_shipped", &DescribeShipped, "code"_a,
        "(code, name, first year, last year, as_of) of a shipped calendar, for "
        "shipped_calendars().");
  py::class_<Calendar, std::shared_ptr<Calendar>>(m, "Calendar", R"doc(
A calendar file held in memory, with the working-day calls on its calendars.

Each call takes the calendar's code first; dates may be scalars or arrays
(see the package's help for the conventions).

>>> cal = tallycal.Calendar("std.cal")
>>> cal.add("STD", "2024-12-20", 5)
datetime.date(2024, 12, 31))doc")
      .def(py::init(&Calendar::FromPath), "path"_a, "force"_a = false, R"doc(
Loads a calendar file (any path-like) into memory.

The file must hold 176 to 65535 bytes (the eight entries, then the holidays),
else CalendarError even with force. Without force, a file with a problem that
changes results (by the checks of `tallycal calendar check`: a holiday run
outside the file, out of order or repeated, a calendar with no working weekday,
WorkDaysPerWeek not matching the flags, a holiday on a non-working weekday)
raises CalendarError listing each such problem (also in its `problems` tuple);
the checks' notes (flags other than 0 and 1, a Reserved byte, a code no
request can select) do not refuse. With force=True the file is loaded as the
library would load it. OSError when the file cannot be read.

>>> cal = tallycal.Calendar("std.cal")
>>> cal.codes
('STD', 'SIXDAY'))doc")
      .def_static("from_bytes", &Calendar::FromBytes, "data"_a, "force"_a = false, R"doc(
A Calendar from the bytes of a calendar file (bytes, bytearray, memoryview),
checked as Calendar(path, force) checks a file. The bytes are copied.

>>> same = tallycal.Calendar.from_bytes(cal.image))doc")
      .def_static("from_source", &Calendar::FromSource, "path"_a, R"doc(
A Calendar compiled from a calendar source (TOML) as `tallycal calendar build`
compiles it: the same file, holidays on rest days left out (each such note is a
UserWarning). The files it includes are read relative to the file naming them;
the shipped calendars whose sets it takes (shipped = ["GB-EAW"]) are the
package's (see shipped_calendars()).
CalendarError when the source has errors (all of them in its `errors` tuple,
as "file:line:column: message"); OSError when the source cannot be read.

>>> cal = tallycal.Calendar.from_source("data/sample.toml"))doc")
      .def_static("shipped", &Calendar::Shipped, "code"_a, R"doc(
The shipped calendar of `code` (any case; see tallycal.shipped_calendars()),
compiled from its source in the package (tallycal/calendars/CODE.toml) as
from_source compiles a file; its path is that file. UnknownCode (a KeyError)
naming the shipped codes when there is none of that code.

>>> cal = tallycal.Calendar.shipped("GB-EAW")
>>> cal.count("GB-EAW", "2024-12-01", "2025-01-01")
20)doc")
      .def_static("from_toml", &Calendar::FromToml, "text"_a, "base_dir"_a = py::none(), R"doc(
A Calendar compiled from the text of a calendar source, as from_source compiles
a file. The files it includes are read relative to base_dir (any path-like); with
base_dir None an include is an error.

>>> cal = tallycal.Calendar.from_toml('[[calendar]]\ncode = "STD"\nworkdays = ["Mon"]\n'))doc")
      .def_property_readonly("image", &Calendar::image, "The calendar file's bytes.")
      .def_property_readonly("force", &Calendar::force,
                             "True when the file was loaded without the format checks.")
      .def_property_readonly("path", &Calendar::path,
                             "The path the file was loaded from, None for from_bytes.")
      .def_property_readonly("codes", &Calendar::codes, R"doc(
The codes that select a calendar, in file order, e.g. ('STD', 'SIXDAY').

A code is matched as the library matches it: a-z upper-cased, blank-padded to 8
(so "std" and "STD " are STD), compared over all 8 bytes. The empty code (or one
that begins with a blank) selects the first calendar. Any other code must be one
of these, also in a file with one calendar, where the library would take any
code for it (unless its code is blank: then every code selects it); a code of
more than 8 characters is never one. Other codes raise UnknownCode, as the
tallycal command refuses them.)doc")
      .def("__repr__", &Calendar::repr)
      .def("__reduce__", &Calendar::reduce,
           "Pickles as the file's bytes, force flag and path (and a source's holiday names); "
           "unpickling checks the bytes again.")
      .def("__dask_tokenize__", &Calendar::dask_token)
      .def("_require_code", &Calendar::RequireCode, "code"_a,
           "Raises as a call would for a code that selects no calendar (for Dask graphs).")
      .def(
          "_call_discarding",
          [](const Calendar& c, const std::string& call, py::handle code, py::handle a,
             py::handle b, py::handle discarded) {
            if (call == "count") return c.Count(code, a, b, discarded);
            if (call == "add") return c.Move(code, a, b, +1, discarded);
            if (call == "sub") return c.Move(code, a, b, -1, discarded);
            if (call == "is_workday") return c.IsWorkday(code, a, discarded);
            if (call == "count_inclusive") return c.CountInclusive(code, a, b, discarded);
            throw py::value_error("no call " + call);
          },
          "call"_a, "code"_a, "a"_a, "b"_a, "discarded"_a,
          "calendar.<call>(code, a[, b]) on arrays whose rows `discarded` (a bool array, or "
          "None) the caller drops: they give no warning (for tallycal.pandas).")
      .def(
          "count",
          [](const Calendar& c, py::handle code, py::handle begin, py::handle end, bool inclusive) {
            if (IsPandas(begin) || IsPandas(end)) {
              return PandasCall(py::cast(&c), inclusive ? "count_inclusive" : "count", code, begin,
                                end);
            }
            return inclusive ? c.CountInclusive(code, begin, end) : c.Count(code, begin, end);
          },
          "code"_a, "begin"_a, "end"_a, py::kw_only(), "inclusive"_a = false, R"doc(
Working days in [begin, end): the working weekdays of the span less the
calendar's holidays inside it (a holiday counts against whatever its weekday),
negated when end lies before begin. Exact, as an int or an int64 array.

With inclusive=True, as NETWORKDAYS and `tallycal dif --inclusive`: the working
days of [begin, end] when begin <= end, minus those of [end, begin] else; dates
up to 9999-12-31.

>>> cal.count("STD", "2024-12-01", "2025-01-01")
20
>>> cal.count("STD", ["2024-12-01", "2025-01-01"], "2024-12-25")
array([17, -3]))doc")
      .def(
          "add",
          [](const Calendar& c, py::handle code, py::handle date, py::handle count) {
            if (IsPandas(date) || IsPandas(count)) {
              return PandasCall(py::cast(&c), "add", code, date, count);
            }
            return c.Move(code, date, count, +1);
          },
          "code"_a, "date"_a, "count"_a, R"doc(
The date `count` working days after `date` (before it for a negative count),
as DCALADD moves: then onto a working day in the direction of travel, so a
count of 0 gives the first working day on or after `date`. A datetime.date, or a
datetime64[D] array. ValueError when the result would leave 1900-01-01..32767-12-31
or is a day Python and numpy lack; OverflowError for a count outside -32767..32767.

>>> cal.add("STD", "2024-12-20", 5)
datetime.date(2024, 12, 31))doc")
      .def(
          "sub",
          [](const Calendar& c, py::handle code, py::handle date, py::handle count) {
            if (IsPandas(date) || IsPandas(count)) {
              return PandasCall(py::cast(&c), "sub", code, date, count);
            }
            return c.Move(code, date, count, -1);
          },
          "code"_a, "date"_a, "count"_a, R"doc(
The date `count` working days before `date`, as DCALSUB moves: add(code, date,
-count), except that a count of 0 gives the last working day on or before `date`.

>>> cal.sub("STD", "2025-01-02", 3)
datetime.date(2024, 12, 27))doc")
      .def(
          "is_workday",
          [](const Calendar& c, py::handle code, py::handle date) {
            if (IsPandas(date))
              return PandasCall(py::cast(&c), "is_workday", code, date, py::none());
            return c.IsWorkday(code, date);
          },
          "code"_a, "date"_a, R"doc(
True when `date` is a working weekday of the calendar and none of its holidays.
A bool, or a bool array.

>>> cal.is_workday("STD", "2024-12-25")
False)doc")
      .def("_has_hours", &Calendar::HasHours, "code"_a,
           "True when the code's calendar has working hours.")
      .def("_hours_info", &Calendar::HoursInfo, "code"_a,
           "(zone, first instant, last instant) of the code's hours (for tallycal.hours).")
      .def("_hours", &Calendar::HoursCall, "call"_a, "code"_a, "a"_a, "b"_a = py::none(),
           "per_second"_a = 1, "out_per_second"_a = 1,
           "A working-hours call on int64 seconds since 1970-01-01T00:00:00Z (or finer "
           "units: per_second), vectorised (for tallycal.hours).")
      .def("_sessions", &Calendar::HoursSessions, "code"_a, "start"_a, "end"_a,
           "The sessions opening on the days [start, end) as int64 (open, close) rows "
           "(for tallycal.hours).")
      .def("roll", &Calendar::Roll, "code"_a, "date"_a, "convention"_a = "following", R"doc(
`date` rolled onto a working day, as `tallycal roll`: "following" (the first
working day on or after it), "preceding" (the last on or before it),
"modified-following" (following, unless that leaves the month or finds none up
to 9999-12-31: then preceding) or "modified-preceding" (its mirror). A
datetime.date, or a datetime64[D] array. ValueError when there is none, or for a
date after 9999-12-31.

>>> cal.roll("STD", "2024-12-25", "preceding")
datetime.date(2024, 12, 24))doc")
      .def("holidays", &Calendar::Holidays, "code"_a, "start"_a, "end"_a, py::kw_only(),
           "as_frame"_a = false, R"doc(
The holidays of the calendar in [start, end] (both included), in date order, as
`tallycal holidays FROM TO` lists them: a list of (datetime.date, name). A
calendar from a source (from_source, from_toml) names its holidays as the source
does ("Christmas Day (observed)" for an observed day); a holiday without a name,
and every holiday of a calendar file, has the name None. ValueError when end is
before start.

With as_frame=True, a pandas DataFrame with the columns date (datetime64) and
name instead (ImportError without pandas).

>>> cal.holidays("STD", "2024-12-01", "2024-12-31")
[(datetime.date(2024, 12, 25), None), (datetime.date(2024, 12, 26), None)])doc")
      .def("nth", &Calendar::Nth, "code"_a, "year"_a, "month"_a, "n"_a, R"doc(
The n-th working day of a month (1900-01 to 9999-12) from its first (n 1 to
32767) or from its last (n -1 to -32767), as `tallycal nth`. ValueError when
the month has fewer working days.

>>> cal.nth("STD", 2024, 12, -1)
datetime.date(2024, 12, 31))doc");

  m.def("_from_pickle", &Calendar::FromPickle, "data"_a, "force"_a, "path"_a,
        "names"_a = py::none(), "make_up"_a = py::none(), "source"_a = py::none(),
        "Unpickles a Calendar: Calendar.from_bytes(data, force), remembering its path, "
        "holiday names and make-up working days.");
}

}  // namespace tallycal::python
