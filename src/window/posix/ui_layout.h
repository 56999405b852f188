// The text that the Linux window layer shows for a dialog, apart from any terminal
// or signal handling: the box drawn on a terminal and the one line written to
// standard error. Pure functions of the dialog template and its current texts.
#ifndef TALLYCAL_WINDOW_POSIX_UI_LAYOUT_H
#define TALLYCAL_WINDOW_POSIX_UI_LAYOUT_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resources.h"

namespace tallycal::platform {

// Dialog units across one character cell of the terminal.
inline constexpr int kUnitsPerColumn = 4;

// A control's text as the window shows it: a single '&' marks the access key and
// is not shown ("&&" shows one '&'); CR is dropped; control characters other than
// line feeds, and DEL, are shown as '?'.
std::string DisplayText(std::string_view text);

// Word-wraps `text` to lines of at most `width` (at least 1) characters, breaking
// at blanks and at line feeds; a word longer than a line is cut. Runs of blanks
// count as one break. An empty text is one empty line.
std::vector<std::string> Wrap(std::string_view text, size_t width);

// The box that presents a dialog on a terminal, each line ended by `line_end`:
// a border, the caption, a border, then the visible controls from top to bottom
// (template order where they start level): a push button as "[ text ]" centred,
// static text wrapped (centred for SS_CENTER), a grey rectangle as a bar; then a
// border. The box is as wide as the dialog in character cells (at least 10).
// `texts` holds one text per control, in template order.
std::string DrawBox(const resources::DialogTemplate& dialog, std::string_view caption,
                    std::span<const std::string> texts, std::string_view line_end);

// "<caption>: <message>" and a line feed, where the message is the text of the
// dialog's first static text control; CR, LF and TAB become blanks.
std::string StandardErrorLine(const resources::DialogTemplate& dialog, std::string_view caption,
                              std::span<const std::string> texts);

}  // namespace tallycal::platform

#endif  // TALLYCAL_WINDOW_POSIX_UI_LAYOUT_H
