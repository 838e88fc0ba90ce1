// The screen behind the menus: the main shell window with the build and the
// menu names, the status box (job, table specification, title line) and the
// bottom box (user, station, time, printer, data source).
#pragma once

#include <string_view>

namespace zq {

void menu_status_screen(std::string_view setting);
// Closes every open menu level (and forgets them).
void menu_levels_close();
// Rows kept free at the bottom of the screen for the character set.
int startup_reserved_rows();

// A clean main window for the module prompt where no menu can be shown, so
// that it is not drawn over what the screen showed before (the sign-on).
void menu_typed_screen();

// The keys of a module's forms and lists in place of the menus' keys, on
// the menu screen's row of keys (nothing without a menu screen).
void module_hint_line();

// A screen's own line of keys: a plain window on the screen's last rows with
// the panel text (a line of a message) centred on the last of them, its keys named
// as the key map binds them. The caller closes the window (with what it
// covered) when the screen is left; -1 without a screen.
int hint_window_open(std::string_view text);

}  // namespace zq
