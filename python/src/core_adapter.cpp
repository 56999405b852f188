#include "core_adapter.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "calendar/arithmetic.h"
#include "calendar/fast_move.h"
#include "calendar/file_check.h"
#include "calendar/file_format.h"
#include "dates/art_date.h"
#include "dates/day_units.h"
#include "dates/sql_date.h"
#include "text/short_text.h"

namespace tallycal::pyext {

static_assert(kFirstUnits == dates::kFirstDay && kLastUnits == dates::kLastDay);
static_assert(kMinImageSize == calendar::kHeaderSize && kMaxImageSize == calendar::kMaxFileSize);
static_assert(kCodeLength == calendar::kCodeLength && kCalendarCount == calendar::kEntryCount);

namespace {

// The exports read every date text through a 31-byte bound.
constexpr int kDateTextBound = 31;

text::ShortText DateText(std::string_view text) {
  return text::ShortText(kDateTextBound, text.substr(0, std::min<size_t>(text.size(), 255)));
}

}  // namespace

bool SqlToUnits(std::string_view text, Units& units) {
  Units read = 0;
  if (!dates::ParseSqlDate(DateText(text), read)) return false;
  units = read;
  return true;
}

bool ArtToUnits(std::string_view text, Units& units) {
  Units read = 0;
  if (!dates::ArtTextToUnits(DateText(text), read)) return false;
  units = read;
  return true;
}

std::string UnitsToSql(Units units) {
  char out[16];
  const int n = dates::WriteSqlDate(units, out);
  return std::string(out, static_cast<size_t>(n));
}

std::string UnitsToArt(Units units) {
  char out[16];
  const int n = dates::WriteArtDate(units, out);
  return std::string(out, static_cast<size_t>(n));
}

Units UnitsOfDate(int year, int month, int day) {
  dates::DateRec rec;
  rec.Year = static_cast<int16_t>(year);
  rec.Month = static_cast<int16_t>(month);
  rec.Day = static_cast<int16_t>(day);
  return dates::DateRecToUnits(rec);
}

YearMonthDay DateOfUnits(Units units) {
  const dates::DateRec rec = dates::UnitsToDateRec(units);
  return {rec.Year, rec.Month, rec.Day};
}

bool LibraryHasDate(int year, int month, int day) {
  if (year < 1900 || year > 32767 || month < 1 || month > 12 || day < 1) return false;
  return day <= dates::MonthLength(static_cast<int16_t>(year), month);
}

std::vector<std::string> RefusingProblems(std::span<const uint8_t> bytes) {
  std::vector<std::string> out;
  for (const calendar::Problem& p : calendar::CheckCalendarFile(bytes)) {
    if (calendar::IsRefusing(p)) out.push_back(calendar::FormatProblem(p));
  }
  return out;
}

// ---- WorkCalendarView

// Count gives the arithmetic's exact count. On an ascending holiday run (where
// the arithmetic's holiday walk is the difference of two lower bounds) it takes
// the number of holidays below a day from a table over the run's span instead of
// two binary searches, and the weekday flags of a partial week from a table.
struct WorkCalendarView::Impl {
  calendar::WorkCalendar cal;
  // The closed-form moves' tables in the image's index (which the image keeps);
  // unbuilt ones, without an index, leave the moves to the stepping.
  const calendar::MoveLevels* moves = &kNoMoves;
  static inline const calendar::MoveLevels kNoMoves{};
  bool tabled = false;
  int32_t first = 0;           // the smallest holiday
  int32_t total = 0;           // holidays in the run
  std::vector<int32_t> below;  // below[d - first]: holidays less than day d
  int64_t partial[7][7] = {};  // working flags in `rest` days from weekday wd

  // Branch-free: days before the run clamp to below[0] (0), days after it to the
  // last entry (all of them); a run without holidays has the one entry 0.
  int32_t Below(int32_t day) const {
    const int64_t i =
        std::clamp<int64_t>(int64_t{day} - first, 0, static_cast<int64_t>(below.size()) - 1);
    return below[static_cast<size_t>(i)];
  }
  void Build();
};

void WorkCalendarView::Impl::Build() {
  for (int wd = 0; wd < 7; ++wd) {
    for (int rest = 1; rest < 7; ++rest) {
      partial[wd][rest] = partial[wd][rest - 1] + (cal.work_day[(wd + rest - 1) % 7] != 0);
    }
  }
  if (!cal.ascending) return;
  total = cal.holiday_count;
  below.assign(1, 0);
  if (total > 0) {
    first = cal.Holiday(0);
    const int64_t span = int64_t{cal.Holiday(total - 1)} - first + 1;
    constexpr int64_t kMaxTable = int64_t{1} << 22;  // 16 MB
    if (span > kMaxTable) return;
    below.assign(static_cast<size_t>(span) + 1, 0);  // the last entry: all holidays
    int32_t k = 0;
    for (int64_t i = 0; i <= span; ++i) {
      while (k < total && cal.Holiday(k) < first + i) ++k;
      below[static_cast<size_t>(i)] = k;
    }
  }
  tabled = true;
}

WorkCalendarView::WorkCalendarView() : impl_(std::make_unique<Impl>()) {}
WorkCalendarView::~WorkCalendarView() = default;

int64_t WorkCalendarView::Count(Units from, Units to) const {
  const Impl& m = *impl_;
  if (!m.tabled) return calendar::CountWorkDaysExact(m.cal, from, to);
  // Without branches on the order of the two days (random inputs mispredict them).
  const bool negate = from > to;
  const Units lo = std::min(from, to), hi = std::max(from, to);
  const int64_t span = int64_t{hi} - lo;
  const int64_t total = m.partial[dates::WeekdayOf(lo)][span % 7] +
                        int64_t{m.cal.work_days_per_week} * (span / 7) -
                        (m.Below(hi) - m.Below(lo));
  const int64_t sign = 1 - 2 * int64_t{negate};
  return sign * total;
}

bool WorkCalendarView::IsWorkday(Units day) const {
  return calendar::IsWorkingDay(impl_->cal, day);
}

bool WorkCalendarView::Add(Units day, int16_t count, Units& result) const {
  return calendar::AddWorkDaysFast(impl_->cal, *impl_->moves, day, count, result);
}

bool WorkCalendarView::Subtract(Units day, int16_t count, Units& result) const {
  return calendar::SubtractWorkDaysFast(impl_->cal, *impl_->moves, day, count, result);
}

// ---- CalendarImage

CalendarImage::CalendarImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  const uint8_t* image = bytes_.data();
  const auto size = static_cast<uint32_t>(bytes_.size());
  // The runs' searches are built here, once, and kept with the image; without
  // them every run is walked in list order, with the same results.
  const std::shared_ptr<const calendar::ImageIndex> index = calendar::BuildImageIndex(image, size);
  index_ = index;
  for (int i = 0; i < kCalendarCount; ++i) {
    const calendar::CalendarEntry entry = calendar::ReadEntry(image, static_cast<uint8_t>(i));
    WorkCalendarView& view = calendars_[i];
    int flags = 0;
    for (uint8_t f : entry.work_day) flags += f != 0;
    view.has_working_weekday_ = flags > 0;
    view.consistent_ = entry.work_days_per_week == flags;
    view.usable_ = calendar::HolidayRunInside(entry, size);
    view.code_.assign(entry.code.bytes, kCodeLength);
    view.code_.erase(view.code_.find_last_not_of(' ') + 1);
    if (view.usable_ && entry.holiday_count > 0) {
      Units first = INT32_MAX, last = INT32_MIN;
      for (int k = 0; k < entry.holiday_count; ++k) {
        const Units h =
            calendar::HolidayElement(image, entry.first_holiday + static_cast<uint32_t>(k));
        first = std::min(first, h);
        last = std::max(last, h);
      }
      // The days from 1 January of the first holiday's year to 31 December of
      // the last one's, the years the tallycal command warns outside of.
      // (A forced file's holidays may lie outside the library's days.)
      const auto year_of = [](Units u) {
        return DateOfUnits(std::clamp(u, kFirstUnits, kLastUnits)).year;
      };
      view.horizon_first_ = UnitsOfDate(year_of(first), 1, 1);
      view.horizon_last_ = UnitsOfDate(year_of(last), 12, 31);
      view.horizon_width_ =
          static_cast<uint32_t>(view.horizon_last_) - static_cast<uint32_t>(view.horizon_first_);
    }
    if (view.usable_) {
      view.impl_->cal = index != nullptr ? calendar::MakeWorkCalendar(image, entry, *index,
                                                                      static_cast<uint8_t>(i))
                                         : calendar::MakeWorkCalendar(image, entry);
      if (index != nullptr) view.impl_->moves = &index->moves[i];
      view.impl_->Build();
    }
  }
}

int CalendarImage::Select(std::string_view code) const {
  char upper[kCodeLength + 1] = {};
  std::copy_n(code.begin(), std::min<size_t>(code.size(), kCodeLength), upper);
  calendar::UpperCodeInPlace(upper);
  calendar::CalendarCode padded;
  calendar::PadCalendarCode(upper, padded);
  calendar::CalendarIndex index = 0;
  if (!calendar::LookupCalendar(bytes_.data(), padded, index)) return -1;
  // In a file of one calendar the lookup takes entry 0 for any code: only its own
  // code (any code when that is blank) and a code that begins with a blank select it.
  const char* stored = reinterpret_cast<const char*>(bytes_.data() + calendar::kEntrySize * index);
  const bool stored_blank =
      std::all_of(stored, stored + kCodeLength, [](char c) { return c == ' '; });
  if (padded.bytes[0] != ' ' && !stored_blank &&
      !std::equal(padded.bytes, padded.bytes + kCodeLength, stored)) {
    return -1;
  }
  return index;
}

std::vector<std::string> CalendarImage::Codes() const {
  std::vector<std::string> out;
  for (int i = 0; i < kCalendarCount; ++i) {
    const calendar::CalendarEntry entry =
        calendar::ReadEntry(bytes_.data(), static_cast<uint8_t>(i));
    std::string code(entry.code.bytes, kCodeLength);
    code.erase(code.find_last_not_of(' ') + 1);
    const bool requestable =
        !code.empty() && code[0] != ' ' && std::all_of(code.begin(), code.end(), [](char c) {
          const auto b = static_cast<unsigned char>(c);
          return b >= 0x20 && b < 0x7F && !(c >= 'a' && c <= 'z');
        });
    // A request selects this entry only when the lookup lands on it.
    if (requestable && Select(code) == i) out.push_back(code);
  }
  return out;
}

}  // namespace tallycal::pyext
