// The analysis modules' printed listing.
#include "tab/construct/listing.h"

#include "runtime/net/print.h"

namespace zq {

namespace {
TabListing g_listing;
}

TabListing& tab_listing() { return g_listing; }

void tab_list_begin(bool printing) {
  g_listing = TabListing{};
  g_listing.printing = printing;
  tab_note_printing(printing);
  if (printing) print_start();
}

void tab_list_line(const std::string& line) {
  g_listing.text += line + "\n";
  if (g_listing.printing) print_raw_text(1, line + "\n");
}

// Only the printing stops here; the listed text stays readable until the next tab_list_begin.
void tab_list_end() {
  if (g_listing.printing) print_end();
  g_listing.printing = false;
  tab_note_printing(false);
}

std::string tab_columns(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string out;
  for (const auto& [column, text] : pieces) {
    size_t at = static_cast<size_t>(column > 0 ? column - 1 : 0);
    // A piece whose column is already reached follows after one blank and overwrites nothing: AB
    // at column 1 and C at column 2 give "AB C".
    if (out.size() < at) out.resize(at, ' ');
    else if (!out.empty()) out += ' ';
    out += text;
  }
  // A line of blanks alone becomes empty, as npos + 1 is 0.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace zq
