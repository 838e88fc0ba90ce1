// Reading old card-image specifications: the cards in run order, logical
// lines with their continuation cards, and the whole import.
#include "shell/editor/import.h"

#include <cctype>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edfile_detail.h"
#include "shell/editor/edmessages.h"
#include "shell/editor/import_lines.h"
#include "shell/editor/linecursor.h"
#include "shell/input/eventloop.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Gathers the 80-byte cards of an old specification in the order its run index gives, then feeds
// them through an ImportReader and inserts each finished line into the current edit buffer. The
// prompting routine only obtains the name and hands it on. Undo recording is off while lines go
// in, so its earlier setting has to be put back before the closing undo entry is pushed.
constexpr size_t kCard = 80;
constexpr int kRunsPerRecord = 20;

// The cards of the specification in run order.
std::vector<std::string> read_cards(const std::string& card_path, const std::string& index_path) {
  std::string cards, index;
  std::vector<std::string> out;
  if (!read_whole_file(card_path, cards)) return out;
  // The division drops an incomplete card at the end of the file.
  size_t count = cards.size() / kCard;
  auto card = [&](size_t n) {
    // Card numbers count from 1; a 0 or a number past the last card is skipped.
    if (n >= 1 && n <= count) out.push_back(cards.substr((n - 1) * kCard, kCard));
  };
  if (!read_whole_file(index_path, index) || index.size() < 4) {
    for (size_t n = 1; n <= count; ++n) card(n);
    return out;
  }
  size_t runs = le_u16(index.data(), 2);
  for (size_t k = 0; k < runs; ++k) {
    // Runs start in the second 80-byte record, 4 bytes each: k = 21 gives 80 * 2 + 4 * 1 = 164. A
    // truncated index ends the list and keeps the cards gathered so far.
    size_t at = kCard * (1 + k / kRunsPerRecord) + 4 * (k % kRunsPerRecord);
    if (at + 4 > index.size()) break;
    size_t first = le_u16(index.data(), at), last = le_u16(index.data(), at + 2);
    for (size_t n = first; n <= last && n <= count; ++n) card(n);
  }
  return out;
}

}  // namespace

int import_old_spec_file(std::string_view name) {
  EditBuffer* b = edbuf_current();
  if (!b || (b->flags & kBufReadOnly)) return 0;
  bool sample = b->file_type == kFileSample;
  std::string card_ext = sample ? ".SP_" : ".SP", index_ext = sample ? ".SI_" : ".SI";
  std::string base(name);
  std::string u = upper_ascii(base);
  for (const std::string& ext : {card_ext, index_ext})
    if (u.size() > ext.size() && u.compare(u.size() - ext.size(), ext.size(), ext) == 0) base.resize(base.size() - ext.size());
  std::string card_path = qualify_path_text(base + card_ext, -1);
  if (!file_exists_text(card_path, 0)) {
    alarm_beep();
    return -1;
  }
  ImportReader reader(read_cards(card_path, qualify_path_text(base + index_ext, -1)), b->width, current_separator());
  uint16_t first_line = b->line_number, row = b->row;
  uint32_t before = le_u16(b->rec, kLinkPrev);
  undo_push(6);
  bool was_disabled = edbuf_state().undo_disabled;
  edbuf_state().undo_disabled = true;
  int count = 0;
  uint32_t first_record = 0;
  for (std::string line; reader.next(line);) {
    if (line.empty()) continue;
    // The insert leaves the new line current, and stepping on returns to the old cursor line, so
    // the next line lands behind this one and card order holds. A refused insert ends the loop;
    // earlier lines stay and are counted.
    if (!edbuf_insert(line)) break;
    if (count++ == 0) first_record = b->record;
    edbuf_line_next();
  }
  edbuf_state().undo_disabled = was_disabled;
  undo_push_entry(*b, 7, static_cast<uint16_t>(before), static_cast<uint16_t>(count), 0);
  if (first_record) {
    edbuf_seek(first_record, 1);
    // The first imported line now stands where the cursor line stood, so it takes over that line
    // number and screen row.
    b->line_number = first_line;
    b->row = row;
    qindex_locate();
  }
  return count;
}

void import_old_spec() {
  EditBuffer* b = edbuf_current();
  if (!b) return;
  const PanelCall& call = b->file_type == kFileSample ? kPanelImportSampleName : kPanelImportName;
  StrVar name;
  if (form_window(call, {name}) == kPanelCancelled || name.empty()) return;
  import_old_spec_file(name.view());
}

}  // namespace zq
