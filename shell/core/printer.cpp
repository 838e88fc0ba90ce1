// The printer table: the printer file <name>.PRF (20 records) and its
// definition file <name>.PDF (8 records), random files of 128-byte records
// in the configuration directory, written by the printer installation. The
// records read here (texts; trailing zero bytes and blanks are not part of
// them; numbers are decimal texts):
//   .PRF 1, 2   the two parts of the printer's name (shown as 2 "/" 1);
//               record 2 also names the definition file
//        3      destination type        6   local port number
//        4, 7, 8 destination texts of types 1, 4 and 3
//        5, 10  numbers                 9, 15 further texts
//        12     page length (0: 66)     13  width wanted for the default pitch
//        14     default pitch (from 1; 0: the first)
//   .PDF 4, 5   texts whose first byte is their length;  6 a text
//        8      pitch table: a count byte, then per pitch its width, a
//               second byte, the name's length and the name, the length of
//               its settings and the settings
#include <cstdlib>
#include <cstring>

#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr int kRecord = 128;
constexpr int kPrinterRecords = 20;
constexpr int kDefinitionRecords = 8;
constexpr int kMsgWorking = 273;
constexpr int kMsgDestinations = 72;

std::string record_text(int ch, int n) {
  if (!rec_access_long(kGet, ch, n)) return {};
  std::string t(GetFCB(ch).buffer, kRecord);
  size_t end = t.find_last_not_of(std::string("\0 ", 2));
  return end == std::string::npos ? std::string() : t.substr(0, end + 1);
}

int record_number(int ch, int n) { return std::atoi(record_text(ch, n).c_str()); }

// Opens a file of the printer installation; an empty one is given blank
// records and the user is told so.
int open_printer_file(const std::string& path, int records) {
  int ch = OPEN(vec_copy(path), 'R', kRecord);
  if (GetFCB(ch).length > 0) return ch;
  std::memset(GetFCB(ch).buffer, 0, kRecord);
  for (int r = 1; r <= records; ++r) rec_access_long(kPut, ch, r);
  int w = form_window_open(kMsgWorking);
  StrVar name(vec_copy(path));
  form(kPanelPrinterFileEmpty, {name});
  form_window_close(w);
  return ch;
}

std::string length_text(const std::string& t) {
  if (t.empty()) return {};
  size_t n = static_cast<unsigned char>(t[0]);
  return t.substr(1, n);
}

void read_pitches(const std::string& table, PrinterTable& p) {
  const auto* b = reinterpret_cast<const unsigned char*>(table.data());
  size_t size = table.size(), at = 1;
  int count = size ? b[0] : 0;
  for (int i = 0; i < count && at + 3 <= size; ++i) {
    PrinterPitch pitch;
    pitch.width = b[at];
    pitch.second = b[at + 1];
    size_t n = b[at + 2];
    at += 3;
    pitch.name = table.substr(at, std::min(n, size - std::min(at, size)));
    at += n;
    size_t m = at < size ? b[at++] : 0;
    pitch.settings = at < size ? table.substr(at, m) : "";
    at += m;
    p.pitches.push_back(pitch);
  }
  if (p.pitches.empty()) return;
  size_t d = static_cast<size_t>(p.default_pitch) < p.pitches.size() ? static_cast<size_t>(p.default_pitch) : 0;
  if (p.pitches[d].width == 0) p.pitches[d].width = 10;
  int base = p.pitches[d].width;
  for (PrinterPitch& pitch : p.pitches) {
    if (p.wanted_width > 0) pitch.width = pitch.width * (p.wanted_width * 1000 / base) / 1000;
    pitch.label = std::to_string(pitch.width) + " Pitch";
  }
}

std::string full_raw_record(int ch, int n) {
  if (!rec_access_long(kGet, ch, n)) return {};
  return std::string(GetFCB(ch).buffer, kRecord);
}

}  // namespace

void printer_load() {
  PrinterTable& p = startup_state().printer;
  p = PrinterTable{};
  std::string name(setting_text_view(20));
  if (name.empty()) name = "DEFAULT";
  p.file = full_path_text(rt_config().config_dir + name + ".PRF");
  int ch = open_printer_file(p.file, kPrinterRecords);
  std::string first = record_text(ch, 1), second = record_text(ch, 2);
  p.name = second + "/" + first;
  p.type = record_number(ch, 3);
  p.port = record_number(ch, 6);
  p.destination[1] = record_text(ch, 4);
  p.destination[4] = record_text(ch, 7);
  p.destination[3] = record_text(ch, 8);
  p.numbers[0] = record_number(ch, 5);
  p.numbers[1] = record_number(ch, 10);
  p.texts[0] = record_text(ch, 9);
  p.texts[1] = record_text(ch, 15);
  p.page_length = record_number(ch, 12);
  if (p.page_length == 0) p.page_length = 66;
  p.wanted_width = record_number(ch, 13);
  p.default_pitch = std::max(0, record_number(ch, 14) - 1);
  CLOSE(ch);
  std::string def = second.empty() ? "DEFAULT" : second;
  ch = open_printer_file(full_path_text(rt_config().config_dir + def + ".PDF"), kDefinitionRecords);
  p.texts[2] = length_text(full_raw_record(ch, 4));
  p.texts[3] = length_text(full_raw_record(ch, 5));
  p.destination[6] = record_text(ch, 6);
  read_pitches(full_raw_record(ch, 8), p);
  CLOSE(ch);
}

void printer_free() { startup_state().printer = PrinterTable{}; }

std::string printer_destination_text(int type) {
  const PrinterTable& p = startup_state().printer;
  std::string name = msg_line(kMsgDestinations, type);
  switch (type) {
    case 1: return name + " " + p.destination[1];
    case 3: return name + " " + p.destination[3];
    case 4: return name + " " + p.destination[4];
    case 2: {
      size_t end = name.find_last_not_of(' ');
      std::string trimmed = end == std::string::npos ? "" : name.substr(0, end + 1);
      return p.port ? trimmed + std::to_string(p.port) + ":" : "PRN:";
    }
    default: return name;
  }
}

}  // namespace zq
