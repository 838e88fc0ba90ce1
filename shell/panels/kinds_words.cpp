// Panel words: "v" n shows word n of the panel word list, "V" n edits it
// (the station strings). A word field without items is as wide as its word.
#include <cstring>
#include <string>

#include "shell/panels/directive.h"
#include "shell/panels/kinds.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/station_strings.h"

namespace zq {

namespace {

int word_number(int field) { return leading_number(definition_directive(field).substr(1)); }

// The word becomes the value; a directive without items gets an empty one,
// so that the word has a place.
void place_word(int field) {
  if (!has_modifier(record_directive(field), 'V')) record_set_value(field, panel_word(word_number(field)));
  if (item_count(record_directive(field)) == 0) record_set_directive(field, std::string(record_directive(field)) + ";");
  place_items(field);
}

void draw_word_entry(int field) {
  place_word(field);
  if (!record_is_definition(field)) panel_record(field).flags |= kFieldInput;
}

void store_word(PanelStore& s) { panel_word_set(word_number(s.field), record_value(s.field)); }

// Once all is stored: the station-string file, when the setting is on. A
// file that cannot be written is reported; the words stay in the station's
// strings and go to the file with the next change.
void words_stored() {
  auto enabled = station_strings_state().hooks.enabled;
  if (!enabled || !enabled()) return;
  int failed = station_strings_save();
  if (failed == 0) return;
  auto file = station_strings_state().hooks.file;
  StrVar name(vec_copy(file ? file() : std::string())), why(vec_copy(std::strerror(failed)));
  prompt_window(kPanelStationStringsUnsaved, {name, why});
}

}  // namespace

const FieldKind kKindWordEntry{.draw = draw_word_entry, .shown = shown_value, .run = text_field, .clickable = true,
                               .store = store_word, .stored = words_stored};
const FieldKind kKindWordShow{.draw = place_word, .shown = shown_value, .plain = true};

}  // namespace zq
