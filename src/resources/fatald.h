/* fatald.h -- ids, numbers and texts of the library's own resources: the FATALD
 * dialog template, its icon and the string table of the fatal-error report.
 *
 * Plain #define lines only, so that a resource script can #include this file as
 * well as C++ (resources/resources.h builds its tables from these values).
 * Coordinates and sizes are dialog units; styles are window style words. */
#ifndef TALLYCAL_RESOURCES_FATALD_H
#define TALLYCAL_RESOURCES_FATALD_H

/* One name serves as the dialog template's, the window class's and the icon's. */
#define FATALD_NAME "FATALD"

/* The dialog: pop-up window with caption, system menu, minimise box and modal
 * frame; not visible at creation; no menu, no font of its own. */
#define FATALD_X 39
#define FATALD_Y 51
#define FATALD_WIDTH 199
#define FATALD_HEIGHT 119
#define FATALD_STYLE 0x80CA0080L
#define FATALD_CLASS FATALD_NAME
#define FATALD_CAPTION "Terminating Error"

/* Control classes named in the template. */
#define FATALD_BUTTON_CLASS "BUTTON"
#define FATALD_STATIC_CLASS "STATIC"

/* Controls in template order, which is also the tab order. */

/* 1: default push button; child, visible, tab stop. */
#define FATALD_OK_ID 1
#define FATALD_OK_STYLE 0x50010001L
#define FATALD_OK_X 86
#define FATALD_OK_Y 103
#define FATALD_OK_WIDTH 26
#define FATALD_OK_HEIGHT 12
#define FATALD_OK_TEXT "&OK"

/* 2: left-aligned static text; empty until the report puts its message there. */
#define FATALD_MESSAGE_ID 2
#define FATALD_MESSAGE_STYLE 0x50000000L
#define FATALD_MESSAGE_X 7
#define FATALD_MESSAGE_Y 7
#define FATALD_MESSAGE_WIDTH 171
#define FATALD_MESSAGE_HEIGHT 49
#define FATALD_MESSAGE_TEXT ""

/* 3: grey rectangle, the separator bar. */
#define FATALD_BAR_ID 3
#define FATALD_BAR_STYLE 0x50000005L
#define FATALD_BAR_X 7
#define FATALD_BAR_Y 56
#define FATALD_BAR_WIDTH 184
#define FATALD_BAR_HEIGHT 4
#define FATALD_BAR_TEXT ""

/* 4: centred static text. */
#define FATALD_ADVICE_ID 4
#define FATALD_ADVICE_STYLE 0x50000001L
#define FATALD_ADVICE_X 35
#define FATALD_ADVICE_Y 61
#define FATALD_ADVICE_WIDTH 129
#define FATALD_ADVICE_HEIGHT 41
/* One literal on one line: resource compilers do not join adjacent literals. */
/* clang-format off */
#define FATALD_ADVICE_TEXT "An error has occurred that was unexpected and the application cannot continue. The message above shows the cause. Please copy down the message and report it to Halvorix."
/* clang-format on */

/* 5: static icon; its text is the icon's resource name. */
#define FATALD_ICON_ID 5
#define FATALD_ICON_STYLE 0x50000003L
#define FATALD_ICON_X 178
#define FATALD_ICON_Y 5
#define FATALD_ICON_WIDTH 16
#define FATALD_ICON_HEIGHT 16
#define FATALD_ICON_TEXT FATALD_NAME

/* The icon group FATALD: one 32 by 32 image in 16 colours (resources/fatald_icon.h). */
#define FATALD_ICON_NAME FATALD_NAME
#define FATALD_ICON_PIXELS 32
#define FATALD_ICON_COLOURS 16

/* String table. */
#define IDS_CALENDAR_NOT_LOADED 120
#define IDS_CALENDAR_NOT_LOADED_TEXT "Kestrune-Calendar could not be loaded"
#define IDS_INVALID_CALENDAR_CODE 121
#define IDS_INVALID_CALENDAR_CODE_TEXT "Kestrune-Network data contains invalid calendar codes"

#endif /* TALLYCAL_RESOURCES_FATALD_H */
