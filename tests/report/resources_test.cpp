// The FATALD template, icon and string table against the values they must hold.
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "window/ui.h"

namespace tallycal::resources {
namespace {

using platform::kBsDefPushButton;
using platform::kDsModalFrame;
using platform::kSsCenter;
using platform::kSsGrayRect;
using platform::kSsIcon;
using platform::kSsLeft;
using platform::kWsCaption;
using platform::kWsChild;
using platform::kWsMinimizeBox;
using platform::kWsPopup;
using platform::kWsSysMenu;
using platform::kWsTabStop;
using platform::kWsVisible;

TEST(ResourcesTest, FataldTemplate) {
  const DialogTemplate* dialog = FindDialog("FATALD");
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(dialog->name, "FATALD");
  EXPECT_EQ(dialog->rect.x, 39);
  EXPECT_EQ(dialog->rect.y, 51);
  EXPECT_EQ(dialog->rect.width, 199);
  EXPECT_EQ(dialog->rect.height, 119);
  EXPECT_EQ(dialog->style, 0x80CA0080u);
  EXPECT_EQ(dialog->style, kWsPopup | kWsCaption | kWsSysMenu | kWsMinimizeBox | kDsModalFrame);
  EXPECT_EQ(dialog->menu, nullptr);
  EXPECT_STREQ(dialog->class_name, "FATALD");
  EXPECT_STREQ(dialog->caption, "Terminating Error");
  EXPECT_EQ(dialog->font, nullptr);
}

TEST(ResourcesTest, FataldControlsInTemplateOrder) {
  struct Row {
    int16_t id;
    ControlKind kind;
    const char* class_name;
    uint32_t style;
    uint32_t style_meaning;
    Rect rect;
    const char* text;
  };
  const uint32_t child = kWsChild | kWsVisible;
  const Row expected[] = {
      {1,
       ControlKind::kPushButton,
       "BUTTON",
       0x50010001,
       child | kWsTabStop | kBsDefPushButton,
       {86, 103, 26, 12},
       "&OK"},
      {2, ControlKind::kStaticText, "STATIC", 0x50000000, child | kSsLeft, {7, 7, 171, 49}, ""},
      {3, ControlKind::kStatic, "STATIC", 0x50000005, child | kSsGrayRect, {7, 56, 184, 4}, ""},
      {4,
       ControlKind::kStaticText,
       "STATIC",
       0x50000001,
       child | kSsCenter,
       {35, 61, 129, 41},
       "An error has occurred that was unexpected and the application cannot continue. The "
       "message above shows the cause. Please copy down the message and report it to Halvorix."},
      {5, ControlKind::kStatic, "STATIC", 0x50000003, child | kSsIcon, {178, 5, 16, 16}, "FATALD"},
  };
  const auto& controls = FindDialog("FATALD")->controls;
  ASSERT_EQ(controls.size(), std::size(expected));
  for (size_t i = 0; i < controls.size(); ++i) {
    const ControlTemplate& control = controls[i];
    const Row& row = expected[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(control.id, row.id);
    EXPECT_EQ(control.kind, row.kind);
    EXPECT_STREQ(control.class_name, row.class_name);
    EXPECT_EQ(control.style, row.style);
    EXPECT_EQ(control.style, row.style_meaning);
    EXPECT_EQ(control.rect.x, row.rect.x);
    EXPECT_EQ(control.rect.y, row.rect.y);
    EXPECT_EQ(control.rect.width, row.rect.width);
    EXPECT_EQ(control.rect.height, row.rect.height);
    EXPECT_STREQ(control.text, row.text);
  }
}

TEST(ResourcesTest, FataldIconIsOne32By32ImageIn16Colours) {
  const IconResource* icon = FindIcon("FATALD");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  EXPECT_EQ(icon->colours, 16);
  EXPECT_EQ(icon->rows.size(), 32u);
  EXPECT_EQ(FindIcon("FATALE"), nullptr);
}

TEST(ResourcesTest, CopyStringKeepsAtMostOneCharacterLessThanTheBuffer) {
  struct Case {
    int16_t id;
    int16_t size;
    const char* text;
  };
  const Case cases[] = {
      {120, 255, "Kestrune-Calendar could not be loaded"},
      {121, 255, "Kestrune-Network data contains invalid calendar codes"},
      {121, 54, "Kestrune-Network data contains invalid calendar codes"},
      {121, 53, "Kestrune-Network data contains invalid calendar code"},
      {121, 10, "Kestrune-"},
      {121, 1, ""},
      {122, 255, ""},  // not in the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " in " << c.size);
    char buffer[256];
    std::fill(std::begin(buffer), std::end(buffer), 'X');
    int16_t copied = CopyString(c.id, buffer, c.size);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(copied, static_cast<int16_t>(std::string(c.text).size()));
    EXPECT_EQ(buffer[c.size], 'X');  // nothing past the buffer's end
  }
  char untouched = 'X';
  EXPECT_EQ(CopyString(121, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'X');
}

}  // namespace
}  // namespace tallycal::resources
