/*
 * Turns a dialog template and its current texts into plain characters, as a framed box or as a
 * single line. For the box, DisplayText cleans the caption and the control texts, Wrap then fits
 * the caption and static text to the inner width, and DrawBox pads each line between the side
 * borders. Cleaning comes before wrapping because dropped characters would otherwise count towards
 * the width. StandardErrorLine takes neither step and works from the raw texts. Nothing is kept
 * between calls, and texts are matched to controls by index.
 */
#include "window/posix/ui_layout.h"

#include <algorithm>

#include "window/ui.h"

namespace tallycal::platform {

using resources::ControlKind;
using resources::ControlTemplate;
using resources::DialogTemplate;

std::string DisplayText(std::string_view text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      // The second '&' is consumed here, so it cannot mark a key itself: "A && &B" shows "A & B".
      // A lone '&' at the end just disappears.
      if (i + 1 < text.size() && text[i + 1] == '&') shown += text[++i];
      continue;
    }
    if (c == '\r') continue;
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters.
    auto byte = static_cast<unsigned char>(c);
    shown += (byte < 0x20 && c != '\n') || byte == 0x7F ? '?' : c;
  }
  return shown;
}

std::vector<std::string> Wrap(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  size_t start = 0;
  do {
    size_t end = text.find('\n', start);
    std::string_view paragraph =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string line;
    size_t at = 0;
    while (at < paragraph.size()) {
      if (paragraph[at] == ' ') {
        ++at;
        continue;
      }
      size_t word_end = paragraph.find(' ', at);
      if (word_end == std::string_view::npos) word_end = paragraph.size();
      std::string_view word = paragraph.substr(at, word_end - at);
      // With width 4, a ten-letter word gives two full lines and leaves two letters to start the
      // next. A width of 0 would never shorten the word.
      while (word.size() > width) {
        if (!line.empty()) lines.push_back(std::move(line));
        lines.emplace_back(word.substr(0, width));
        line.clear();
        word.remove_prefix(width);
      }
      // The 1 is the joining blank: two five-letter words need width 11.
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(std::move(line));
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
      at = word_end;
    }
    lines.push_back(std::move(line));
    // One past the end stops the loop, while a text ending in a line feed still gets its last,
    // empty line.
    start = end == std::string_view::npos ? text.size() + 1 : end + 1;
  } while (start <= text.size());
  return lines;
}

std::string DrawBox(const DialogTemplate& dialog, std::string_view caption,
                    std::span<const std::string> texts, std::string_view line_end) {
  // Rounds up, so a width of 150 units gives 38 columns, 36 inside the borders and 34 for text.
  const int columns = (dialog.rect.width + kUnitsPerColumn - 1) / kUnitsPerColumn;
  const size_t inside = static_cast<size_t>(std::max(columns - 2, 8));
  const size_t text_width = inside - 2;
  std::string box(line_end);
  std::string border(1, '+');
  border.append(inside, '-');
  border += '+';
  border += line_end;
  auto row = [&](std::string_view text, bool centred) {
    size_t left = centred ? (text_width - text.size()) / 2 : 0;
    box += "| " + std::string(left, ' ');
    box += text;
    box += std::string(text_width - left - text.size(), ' ') + " |";
    box += line_end;
  };

  box += border;
  for (const std::string& line : Wrap(DisplayText(caption), text_width)) row(line, false);
  box += border;
  row("", false);

  // Controls from top to bottom; template order where they start level.
  std::vector<size_t> order(dialog.controls.size());
  // Sorting indexes instead of controls keeps each control paired with its entry in `texts`.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return dialog.controls[a].rect.y < dialog.controls[b].rect.y;
  });
  for (size_t index : order) {
    const ControlTemplate& control = dialog.controls[index];
    if ((control.style & kWsVisible) == 0) continue;
    const std::string text = DisplayText(texts[index]);
    // The value 1 is both kSsCenter and kBsDefPushButton, so the type means something only
    // together with the kind.
    const uint32_t type = control.style & kControlTypeMask;
    switch (control.kind) {
      case ControlKind::kPushButton:
        row("", false);
        row("[ " + text + " ]", true);
        break;
      case ControlKind::kStaticText:
        for (const std::string& line : Wrap(text, text_width)) row(line, type == kSsCenter);
        break;
      case ControlKind::kStatic:
        // A grey rectangle is a bar; an icon has no picture in text.
        if (type == kSsGrayRect) row(std::string(text_width, '-'), false);
        break;
    }
  }
  row("", false);
  box += border;
  return box;
}

std::string StandardErrorLine(const DialogTemplate& dialog, std::string_view caption,
                              std::span<const std::string> texts) {
  std::string message;
  // Takes the first in template order, visible or not; without one the message stays empty.
  for (size_t i = 0; i < dialog.controls.size(); ++i) {
    if (dialog.controls[i].kind == ControlKind::kStaticText) {
      message = texts[i];
      break;
    }
  }
  std::string line = std::string(caption) + ": " + message;
  for (char& c : line) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return line + "\n";
}

}  // namespace tallycal::platform
