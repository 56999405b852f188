// The report's sequence of window operations, through the test double.
#include "report/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/state.h"
#include "platform/fake/fake_ui.h"
#include "report/error_window.h"

namespace tallycal::report {
namespace {

using platform::FakeUi;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr char kInvalidCode[] = "Kestrune-Network data contains invalid calendar codes";
constexpr char kNotLoaded[] = "Kestrune-Calendar could not be loaded";

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_guard_ = frame::CallGuard;
    frame::CallGuard = frame::kCallGuardMarker;
  }
  void TearDown() override { frame::CallGuard = saved_guard_; }

  FakeUi ui_;

 private:
  int32_t saved_guard_ = 0;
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
    ReportFatalError(ui, kMessageInvalidCalendarCode);

    EXPECT_THAT(ui.Calls(),
                ElementsAre("IsClassRegistered FATALD", "LoadIcon FATALD", "RegisterClass FATALD",
                            "CreateDialog FATALD", "ShowWindow 0", "LoadString 121", "GetDlgItem 2",
                            std::string("SetWindowText 2 ") + kInvalidCode, "ShowWindow 1",
                            c.closing, "DestroyWindow", "PostQuitMessage 0", "GetMessage Quit"));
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
  ReportFatalError(ui_, kMessageInvalidCalendarCode);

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
  ReportFatalError(ui_, kMessageInvalidCalendarCode);
  ui_.ClearCalls();
  ReportFatalError(ui_, kMessageCalendarNotLoaded);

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
TEST_F(ReportTest, EndsTheProcessWithCode999UnlessCallGuardHoldsTheMarker) {
  struct Case {
    int32_t guard;
    bool exits;
  };
  const int32_t marker = frame::kCallGuardMarker;
  for (const Case& c :
       {Case{marker, false}, Case{0, true}, Case{marker ^ 0x00010000, true},
        Case{static_cast<int32_t>(static_cast<uint32_t>(marker) ^ 0x80000000u), true},
        Case{marker ^ 1, true}}) {
    SCOPED_TRACE(c.guard);
    FakeUi ui;
    frame::CallGuard = c.guard;
    ReportFatalError(ui, kMessageInvalidCalendarCode);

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
    frame::CallGuard = guarded ? frame::kCallGuardMarker : 0;
    ReportFatalError(ui, kMessageInvalidCalendarCode);

    std::vector<std::string> expected = made_nothing;
    if (!guarded) expected.emplace_back("ExitProcess 999");
    EXPECT_THAT(ui.Calls(), ElementsAreArray(expected));
    EXPECT_TRUE(ui.ShownMessages().empty());
  }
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
