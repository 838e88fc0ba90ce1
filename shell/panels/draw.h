// The engine's own entries into drawing (not for the field kinds).
#pragma once

#include <string>
#include <string_view>

namespace zq {

// Draws the whole text (lines separated by line feeds) from the cursor.
void draw_text(std::string_view text);
void draw_line(std::string_view line);
// The display text of the key that produces a code in the current key map.
std::string key_display_text(int code);
// Places items from..count-1 of the record's definition (the "/" directive
// continues a field this way).
void place_item_range(int field, int from);

}  // namespace zq
