// The engine itself, for the entry points and the commands that run panels
// from inside a panel.
#pragma once

#include <string>
#include <string_view>

#include "shell/panels/panel.h"

namespace zq {

// Draws, runs and stores one panel: the text given, or (text null) the text
// of message number; the number names the panel in error reports.
int prompt_input(int flags, int number, const std::string_view* text, const PanelVar* vars, int nvars);

// The engine's own flag bits for form mode (prompt_form and the grids set
// them; callers use kPanelFormStatus and kPanelForm).
constexpr int kPanelFormEntry = 0x1000, kPanelFormStatusLine = 0x2000;
// Form mode over values the caller holds as variables already (a grid's
// rows over the form's values).
int prompt_form_vars(int flags, std::string_view text, const PanelVar* vars, int nvars);

// The text of a message ("" when there is none or no message file).
std::string panel_message(int n);
// The text of a message that a panel shows: a message the file lacks is a
// message file of another version or a damaged one, and no screen can be
// shown from it (run-time error 274 with the file's name and the number).
std::string panel_text_required(int n);

// Opens a message window from the text of message n (geometry and title)
// with suffix after the title, in the colour set given; a text without
// geometry gets the default geometry and is all title. Returns the window.
int panel_message_window(int n, std::string_view suffix = {}, int colour_set = 0);

// The notice of a list box whose type-ahead search takes long: the window of
// message 273 with its panel; returns the window.
int panel_search_notice();

}  // namespace zq
