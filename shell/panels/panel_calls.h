// Every panel that code shows by message number, with the kinds of the
// variables its caller passes (s text, i 16-bit, l 32-bit, f real). A caller
// shows its panel through its entry here: prompt(flags, kPanel..., {...}).
// A test checks each entry against the message sources, so a text and its
// caller cannot drift apart unseen.
#pragma once

#include <span>

#include "shell/panels/panel.h"

namespace zq {

// The panels of the panels themselves.
inline constexpr PanelCall kPanelFindField{27, "s", "find-field command"};
inline constexpr PanelCall kPanelSearchNotice{87, "", "list box type-ahead"};

// ABOUT: the build, the platform and the installation; the file server;
// the closing prompt.
inline constexpr PanelCall kPanelAbout{930, "sssiil", "ABOUT"};
inline constexpr PanelCall kPanelAboutServer{939, "iis", "ABOUT"};
inline constexpr PanelCall kPanelAboutClose{940, "", "ABOUT"};

// All of them, for the check.
std::span<const PanelCall* const> panel_calls();

}  // namespace zq
