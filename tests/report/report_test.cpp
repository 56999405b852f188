// The report's sequence of window operations, through the test double.
#include "report/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "report/error_window.h"
#include "window/fake/fake_ui.h"

namespace tallycal::report {
namespace {

using platform::FakeUi;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr char kInvalidCode[] = "Kestrune-Network data contains invalid calendar codes";
constexpr char kNotLoaded[] = "Kestrune-Calendar could not be loaded";

// A call's position in the recorded sequence, or the sequence's length when absent.
std::ptrdiff_t Position(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) - calls.begin();
}

class ReportTest : public ::testing::Test {
 protected:
  FakeUi ui_;
};

TEST_F(ReportTest, ShowsTheMessageBeforeTheWindowIsFirstSeenAndReturnsOnceClosed) {
  struct Case {
    FakeUi::CloseBy close_by;
    const char* closing;
  };
  for (const Case& c : {Case{FakeUi::CloseBy::kOkButton, "GetMessage OK"},
                        Case{FakeUi::CloseBy::kSystemClose, "GetMessage Close"}}) {
    SCOPED_TRACE(c.closing);
    FakeUi ui;
    ui.SetCloseBy(c.close_by);
    ReportFatalError(ui, kMessageInvalidCalendarCode, kCallGuardMarker);

    const std::vector<std::string>& calls = ui.Calls();
    const std::string set_text = std::string("SetWindowText 2 ") + kInvalidCode;
    // Made hidden; the message is in control 2 before the one show that makes the
    // window visible.
    EXPECT_LT(Position(calls, "CreateDialog FATALD"), Position(calls, set_text));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ShowWindow 1"), 1);
    EXPECT_LT(Position(calls, set_text), Position(calls, "ShowWindow 1"));
    // The close (OK or Close) comes after the show, destroys the window, and the
    // quit that this posts ends the loop: nothing is fetched after it.
    const std::ptrdiff_t closed = Position(calls, c.closing);
    ASSERT_LT(closed + 2, static_cast<std::ptrdiff_t>(calls.size()));
    EXPECT_LT(Position(calls, "ShowWindow 1"), closed);
    EXPECT_EQ(calls[closed + 1], "DestroyWindow");
    EXPECT_EQ(calls[closed + 2], "PostQuitMessage 0");
    EXPECT_EQ(calls.back(), "GetMessage Quit");
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.starts_with("GetMessage"); }),
              2);
    // The guard holds the marker: no exit.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ExitProcess 999"), 0);
    EXPECT_THAT(ui.ShownMessages(), ElementsAre(kInvalidCode));
    ASSERT_EQ(ui.Windows().size(), 1u);
    EXPECT_EQ(ui.Windows()[0].caption, "Terminating Error");
    EXPECT_EQ(ui.Windows()[0].times_shown, 1);
    EXPECT_TRUE(ui.Windows()[0].destroyed);
    EXPECT_EQ(ui.ExitCode(), std::nullopt);
    EXPECT_STREQ(FatalDialogName, "FATALD");
  }
}

TEST_F(ReportTest, RegistersTheDialogClassWithTheFataldIcon) {
  ReportFatalError(ui_, kMessageInvalidCalendarCode, kCallGuardMarker);

  ASSERT_EQ(ui_.Classes().size(), 1u);
  const platform::WindowClass& registered = ui_.Classes()[0];
  EXPECT_STREQ(registered.class_name, "FATALD");
  EXPECT_EQ(registered.style, platform::kCsHRedraw | platform::kCsVRedraw);
  EXPECT_EQ(registered.procedure, platform::WindowProcedure::kDefaultDialog);
  EXPECT_EQ(registered.window_extra, platform::kDialogWindowExtra);
  EXPECT_EQ(registered.cursor, platform::Cursor::kArrow);
  EXPECT_EQ(registered.background, platform::Background::kWindowColour);
  EXPECT_EQ(registered.menu_name, nullptr);
  EXPECT_NE(registered.icon, 0u);
  EXPECT_EQ(registered.icon, ui_.LoadIcon("FATALD"));
}

TEST_F(ReportTest, SecondReportReusesTheClassAndShowsItsOwnMessageInANewWindow) {
  ReportFatalError(ui_, kMessageInvalidCalendarCode, kCallGuardMarker);
  ui_.ClearCalls();
  ReportFatalError(ui_, kMessageCalendarNotLoaded, kCallGuardMarker);

  EXPECT_THAT(ui_.Calls(), ElementsAre("IsClassRegistered FATALD", "CreateDialog FATALD",
                                       "ShowWindow 0", "LoadString 120", "GetDlgItem 2",
                                       std::string("SetWindowText 2 ") + kNotLoaded, "ShowWindow 1",
                                       "GetMessage OK", "DestroyWindow", "PostQuitMessage 0",
                                       "GetMessage Quit"));
  EXPECT_EQ(ui_.Classes().size(), 1u);
  ASSERT_EQ(ui_.Windows().size(), 2u);
  EXPECT_NE(ui_.Windows()[0].handle, ui_.Windows()[1].handle);
  EXPECT_TRUE(ui_.Windows()[1].destroyed);
  EXPECT_THAT(ui_.ShownMessages(), ElementsAre(kInvalidCode, kNotLoaded));
}

// The guard is compared in all 32 bits, after the window has gone.
TEST_F(ReportTest, EndsTheProcessWithCode999UnlessTheGuardHoldsTheMarker) {
  struct Case {
    int32_t guard;
    bool exits;
  };
  const int32_t marker = kCallGuardMarker;
  for (const Case& c :
       {Case{marker, false}, Case{0, true}, Case{marker ^ 0x00010000, true},
        Case{static_cast<int32_t>(static_cast<uint32_t>(marker) ^ 0x80000000u), true},
        Case{marker ^ 1, true}}) {
    SCOPED_TRACE(c.guard);
    FakeUi ui;
    ReportFatalError(ui, kMessageInvalidCalendarCode, c.guard);

    EXPECT_EQ(ui.ExitCode(), c.exits ? std::optional<int32_t>(999) : std::nullopt);
    ASSERT_GE(ui.Calls().size(), 2u);
    if (c.exits) {
      EXPECT_EQ(ui.Calls().end()[-2], "GetMessage Quit");
      EXPECT_EQ(ui.Calls().back(), "ExitProcess 999");
    } else {
      EXPECT_EQ(ui.Calls().back(), "GetMessage Quit");
    }
  }
}

TEST_F(ReportTest, DialogThatCannotBeMadeGoesStraightToTheGuard) {
  const std::vector<std::string> made_nothing = {"IsClassRegistered FATALD", "LoadIcon FATALD",
                                                 "RegisterClass FATALD",
                                                 "CreateDialog FATALD failed"};
  for (bool guarded : {true, false}) {
    SCOPED_TRACE(guarded);
    FakeUi ui;
    ui.SetCreateDialogFails(true);
    ReportFatalError(ui, kMessageInvalidCalendarCode, guarded ? kCallGuardMarker : 0);

    std::vector<std::string> expected = made_nothing;
    if (!guarded) expected.emplace_back("ExitProcess 999");
    EXPECT_THAT(ui.Calls(), ElementsAreArray(expected));
    EXPECT_TRUE(ui.ShownMessages().empty());
  }
}

// Reports from many threads at once come one after another: each window is made,
// shown and destroyed before the next is made, on one window layer.
TEST_F(ReportTest, ReportsFromManyThreadsShowOneWindowAtATime) {
  constexpr int kThreads = 8, kReports = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < kReports; ++i) {
        ReportFatalError(ui_, kMessageInvalidCalendarCode, kCallGuardMarker);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ui_.ShownMessages().size(), size_t{kThreads * kReports});
  int open = 0, most = 0;
  for (const std::string& call : ui_.Calls()) {
    if (call == "CreateDialog FATALD") most = std::max(most, ++open);
    if (call == "DestroyWindow") --open;
  }
  EXPECT_EQ(most, 1);
  EXPECT_EQ(open, 0);
  EXPECT_EQ(ui_.Classes().size(), 1u) << "the class is registered once";
}

// The report itself always shows a hidden window; the alert belongs to a window
// that was already visible.
TEST_F(ReportTest, ShowMessageTextSoundsTheAlertOnlyForAWindowAlreadyVisible) {
  for (bool already_visible : {false, true}) {
    SCOPED_TRACE(already_visible);
    FakeUi ui;
    FatalDialogName = "FATALD";
    ErrorDialogWindow window(ui, nullptr, FatalDialogName);
    ASSERT_TRUE(window.Create());
    if (already_visible) window.Show(platform::kSwShowNormal);
    ui.ClearCalls();

    window.ShowMessageText(2, kMessageCalendarNotLoaded);

    std::vector<std::string> expected = {"LoadString 120", "GetDlgItem 2",
                                         std::string("SetWindowText 2 ") + kNotLoaded,
                                         "ShowWindow 1"};
    if (already_visible) expected.emplace_back("MessageBeep 0");
    EXPECT_THAT(ui.Calls(), ElementsAreArray(expected));
  }
}

}  // namespace
}  // namespace tallycal::report
