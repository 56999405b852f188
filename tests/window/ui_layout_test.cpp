// The text layout of the Linux window layer: what a dialog looks like as a box on
// a terminal and as one line on standard error.
#include "window/posix/ui_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/ui.h"

namespace tallycal::platform {
namespace {

using resources::ControlKind;
using resources::ControlTemplate;
using resources::DialogTemplate;

TEST(UiLayout, DisplayTextDropsAccessMarksAndShowsControlCharactersAsQuestionMarks) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"&OK", "OK"},        {"a&&b", "a&b"}, {"end&", "end"}, {"x\ry", "xy"},      {"a\tb", "a?b"},
      {"l1\nl2", "l1\nl2"}, {"\x7f", "?"},   {"", ""},        {"\x01&&&x", "?&x"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayText(c.text), c.shown) << c.text;
}

TEST(UiLayout, WrapBreaksAtBlanksAndLineFeedsAndCutsLongWords) {
  struct Case {
    std::string text;
    size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 5, {""}},
      {"one two three", 7, {"one two", "three"}},
      {"abcd efgh", 4, {"abcd", "efgh"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab cdefgh", 4, {"ab", "cdef", "gh"}},
      {"  a   b  ", 10, {"a b"}},
      {"a\n\nb", 5, {"a", "", "b"}},
      {"a\n", 3, {"a", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrap(c.text, c.width), c.lines) << c.text;
}

constexpr uint32_t kVisible = kWsVisible;

// Template order differs from top-to-bottom order; two controls start level.
constexpr ControlTemplate kControls[] = {
    {1, ControlKind::kPushButton, "BUTTON", kVisible, {0, 30, 10, 5}, "&OK"},
    {2, ControlKind::kStaticText, "STATIC", kVisible | kSsLeft, {0, 5, 10, 5}, ""},
    {3, ControlKind::kStatic, "STATIC", kVisible | kSsGrayRect, {0, 20, 10, 5}, ""},
    {4, ControlKind::kStaticText, "STATIC", kVisible | kSsCenter, {0, 20, 10, 5}, "Hi"},
    {5, ControlKind::kStatic, "STATIC", kVisible | kSsIcon, {0, 0, 4, 4}, "ICON"},
    {6, ControlKind::kStaticText, "STATIC", kSsLeft, {0, 25, 10, 5}, "hidden"},
};

DialogTemplate Dialog(int16_t width) {
  return {"TEST", {0, 0, width, 60}, 0, nullptr, "TEST", "Caption", nullptr, kControls};
}

std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (const ControlTemplate& control : kControls) texts.emplace_back(control.text);
  texts[1] = "Hello world wide";
  return texts;
}

TEST(UiLayout, DrawBoxLaysOutTheVisibleControlsFromTopToBottom) {
  struct Case {
    int16_t width;  // dialog units; 4 to a column, the box at least 10 wide
    std::string line_end;
    std::vector<std::string> rows;
  } cases[] = {
      {48,
       "\n",
       {"", "+----------+", "| Caption  |", "+----------+", "|          |", "| Hello    |",
        "| world    |", "| wide     |", "| -------- |", "|    Hi    |", "|          |",
        "|  [ OK ]  |", "|          |", "+----------+"}},
      {4,
       "\r\n",
       {"", "+--------+", "| Captio |", "| n      |", "+--------+", "|        |", "| Hello  |",
        "| world  |", "| wide   |", "| ------ |", "|   Hi   |", "|        |", "| [ OK ] |",
        "|        |", "+--------+"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string want;
    for (size_t i = 0; i < c.rows.size(); ++i) want += (i == 0 ? "" : c.line_end) + c.rows[i];
    want += c.line_end;
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(DrawBox(Dialog(c.width), "Caption", texts, c.line_end), want);
  }
}

TEST(UiLayout, StandardErrorLineIsTheCaptionAndTheFirstStaticText) {
  const DialogTemplate dialog = Dialog(48);
  struct Case {
    std::string message;
    std::string line;
  } cases[] = {
      {"Kestrune-Network data contains invalid calendar codes",
       "Terminating Error: Kestrune-Network data contains invalid calendar codes\n"},
      {"multi\nline\ttext\r", "Terminating Error: multi line text \n"},
      {"", "Terminating Error: \n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts = Texts();
    texts[1] = c.message;
    EXPECT_EQ(StandardErrorLine(dialog, "Terminating Error", texts), c.line);
  }
  const DialogTemplate no_text = {
      "TEST", {0, 0, 48, 60}, 0,       nullptr,
      "TEST", "Cap",          nullptr, std::span<const ControlTemplate>(kControls, 1)};
  EXPECT_EQ(StandardErrorLine(no_text, "Cap", std::vector<std::string>{"&OK"}), "Cap: \n");
}

}  // namespace
}  // namespace tallycal::platform
