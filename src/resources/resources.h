// The library's own resource data as C++ tables: the FATALD dialog template, the
// FATALD icon and the string table, built from the values in resources/fatald.h,
// with the lookups by which the window layer loads them.
#ifndef TALLYCAL_RESOURCES_RESOURCES_H
#define TALLYCAL_RESOURCES_RESOURCES_H

#include <cstdint>
#include <span>
#include <string_view>

#include "resources/fatald.h"
#include "resources/fatald_icon.h"

namespace tallycal::resources {

enum class ControlKind : uint8_t {
  kPushButton,
  kStaticText,  // a text, aligned by its style
  kStatic,      // a static that draws no text of its own: a rectangle or an icon
};

// Dialog units.
struct Rect {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
};

struct ControlTemplate {
  int16_t id;
  ControlKind kind;
  const char* class_name;
  uint32_t style;
  Rect rect;
  const char* text;
};

struct DialogTemplate {
  const char* name;
  Rect rect;
  uint32_t style;
  const char* menu;        // null: no menu
  const char* class_name;  // the window class the dialog is created in
  const char* caption;
  const char* font;                           // null: the system font
  std::span<const ControlTemplate> controls;  // template order, also the tab order
};

struct IconResource {
  const char* name;
  int16_t width;
  int16_t height;
  int16_t colours;
  std::span<const char* const> rows;  // see resources/fatald_icon.h
};

struct StringResource {
  int16_t id;
  const char* text;
};

inline constexpr ControlTemplate kFataldControls[] = {
    {FATALD_OK_ID,
     ControlKind::kPushButton,
     FATALD_BUTTON_CLASS,
     FATALD_OK_STYLE,
     {FATALD_OK_X, FATALD_OK_Y, FATALD_OK_WIDTH, FATALD_OK_HEIGHT},
     FATALD_OK_TEXT},
    {FATALD_MESSAGE_ID,
     ControlKind::kStaticText,
     FATALD_STATIC_CLASS,
     FATALD_MESSAGE_STYLE,
     {FATALD_MESSAGE_X, FATALD_MESSAGE_Y, FATALD_MESSAGE_WIDTH, FATALD_MESSAGE_HEIGHT},
     FATALD_MESSAGE_TEXT},
    {FATALD_BAR_ID,
     ControlKind::kStatic,
     FATALD_STATIC_CLASS,
     FATALD_BAR_STYLE,
     {FATALD_BAR_X, FATALD_BAR_Y, FATALD_BAR_WIDTH, FATALD_BAR_HEIGHT},
     FATALD_BAR_TEXT},
    {FATALD_ADVICE_ID,
     ControlKind::kStaticText,
     FATALD_STATIC_CLASS,
     FATALD_ADVICE_STYLE,
     {FATALD_ADVICE_X, FATALD_ADVICE_Y, FATALD_ADVICE_WIDTH, FATALD_ADVICE_HEIGHT},
     FATALD_ADVICE_TEXT},
    {FATALD_ICON_ID,
     ControlKind::kStatic,
     FATALD_STATIC_CLASS,
     FATALD_ICON_STYLE,
     {FATALD_ICON_X, FATALD_ICON_Y, FATALD_ICON_WIDTH, FATALD_ICON_HEIGHT},
     FATALD_ICON_TEXT},
};

inline constexpr DialogTemplate kFataldDialog = {
    FATALD_NAME,  {FATALD_X, FATALD_Y, FATALD_WIDTH, FATALD_HEIGHT},
    FATALD_STYLE, nullptr,
    FATALD_CLASS, FATALD_CAPTION,
    nullptr,      kFataldControls,
};

inline constexpr IconResource kFataldIcon = {
    FATALD_ICON_NAME, FATALD_ICON_PIXELS, FATALD_ICON_PIXELS, FATALD_ICON_COLOURS, kFataldIconRows,
};

inline constexpr StringResource kStringTable[] = {
    {IDS_CALENDAR_NOT_LOADED, IDS_CALENDAR_NOT_LOADED_TEXT},
    {IDS_INVALID_CALENDAR_CODE, IDS_INVALID_CALENDAR_CODE_TEXT},
};

// Resource names match with ASCII letters compared without regard to case.
constexpr bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

// Null when the library holds no resource of that name or id.
inline const DialogTemplate* FindDialog(std::string_view name) {
  return SameName(name, kFataldDialog.name) ? &kFataldDialog : nullptr;
}

inline const IconResource* FindIcon(std::string_view name) {
  return SameName(name, kFataldIcon.name) ? &kFataldIcon : nullptr;
}

inline const char* FindString(int16_t id) {
  for (const StringResource& entry : kStringTable) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}

// Copies string `id` into `buffer` of `buffer_size` bytes: at most buffer_size - 1
// characters and a zero byte. Returns the number of characters copied; 0 and an
// empty buffer for an id the table does not hold; 0 and nothing written for a
// buffer size below 1.
inline int16_t CopyString(int16_t id, char* buffer, int16_t buffer_size) {
  if (buffer_size < 1) return 0;
  const char* text = FindString(id);
  int16_t count = 0;
  if (text != nullptr) {
    for (; count < buffer_size - 1 && text[count] != '\0'; ++count) buffer[count] = text[count];
  }
  buffer[count] = '\0';
  return count;
}

}  // namespace tallycal::resources

#endif  // TALLYCAL_RESOURCES_RESOURCES_H
