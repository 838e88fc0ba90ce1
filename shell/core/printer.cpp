// The printer record: the printer definition <name>.PRF (20 records) and the
// printer description <name>.PDF it names (8 records), random files of
// 128-byte records in the configuration directory, written by the printer
// installation. A text fills its record from byte 0, padded with zero bytes
// (trailing zero bytes and blanks are not part of it); a number is a 32-bit
// little-endian value at byte 0; a record past the end reads as empty or 0.
//   .PRF 1  description         2  the .PDF's name ("DEFAULT" when empty or a path)
//        3  output kind: 1 file, 2 parallel port, 3 print queue, 4 serial port
//        4  output file ("?": asked; empty: the job's print file)
//        5  ask flag: the output file's name gets a "?" in front
//        6  parallel port (0: PRN)      7  serial settings
//        8  print queue (one digit: a port the spooler already serves)
//        9  the banner of queued output
//        10 copies                     12 page length (0: the font's)
//        13 page width in characters of the default font
//        14 default font (from 1; 0: the first)
//        15 the printer's initialisation file
//   .PDF 2, 3   emphasis on and off     4, 5  start and end strings
//        6      box characters (13 numbers)
//        8      font table: a count byte, then per font its pitch, its lines
//               per page, the length L of its selection string and the L
//               bytes of that string
//        13, 14 the second on and off strings
//   Strings of control characters (records 2 to 5, 13, 14) begin with their
//   length byte.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/open_channel.h"
#include "runtime/files/paths.h"
#include "runtime/strings/nocase.h"
#include "shell/core/forms.h"
#include "shell/core/printer_def.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/core/textlines.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

constexpr int kRecord = 128;
constexpr int kPrinterRecords = kPrinterDefinitionRecords;
constexpr int kDefinitionRecords = kPrinterDescriptionRecords;
constexpr int kMsgWorking = 273;
constexpr int kMsgDestinations = 72;
constexpr int kDefaultPitch = 10;
constexpr int kDefaultLines = 66;

// The records a printer file's readers look at, read in one go: a record
// cut short by the end of the file reads as zero bytes.
constexpr int kImageRecords = 20;

std::string record_image(int ch) {
  std::string image(static_cast<size_t>(kImageRecords) * kRecord, '\0');
  size_t got = channel_read_at(ch, 0, image.data(), std::min<size_t>(image.size(), GetFCB(ch).length));
  std::fill(image.begin() + static_cast<std::ptrdiff_t>(got / kRecord * kRecord), image.end(), '\0');
  return image;
}

// The whole record n (from 1) of the image.
std::string raw_record(const std::string& image, int n) {
  return image.substr(static_cast<size_t>(n - 1) * kRecord, kRecord);
}

std::string record_text(const std::string& image, int n) {
  return std::string(trim_end(raw_record(image, n), kRecordFill));
}

int32_t record_number(const std::string& image, int n) {
  return le_i32(raw_record(image, n).data(), 0);
}

std::string length_text(const std::string& image, int n) {
  std::string t = raw_record(image, n);
  return t.substr(1, std::min<size_t>(static_cast<unsigned char>(t[0]), kRecord - 1));
}

// The base name of a printer file as a setting or the printer record names
// it: the files lie in the configuration directory, so a name with a
// directory in it (or none) gives the default printer's.
std::string printer_file_base(std::string name) {
  return name.empty() || name.find_first_of("/\\:") != std::string::npos ? "DEFAULT" : name;
}

}  // namespace

int printer_file_open(const std::string& path, int records) {
  int ch = OPEN(vec_copy(path), 'R', kRecord);
  if (GetFCB(ch).length > 0) return ch;
  std::memset(GetFCB(ch).buffer, 0, kRecord);
  for (int r = 1; r <= records; ++r) rec_access_long(kPut, ch, r);
  OpenWindow w(form_window_open(kMsgWorking));
  StrVar name(vec_copy(path));
  form(kPanelPrinterFileEmpty, {name});
  return ch;
}

std::string printer_file_image(int channel) { return record_image(channel); }
std::string printer_text_get(const std::string& image, int record) { return record_text(image, record); }
int32_t printer_number_get(const std::string& image, int record) { return record_number(image, record); }

std::string printer_file_path(std::string_view name, std::string_view extension) {
  return full_path_text(rt_config().config_dir + printer_file_base(std::string(name)) + std::string(extension));
}

namespace {

void put_record(int channel, int record, const char* bytes, size_t n) {
  char* b = GetFCB(channel).buffer;
  std::memset(b, 0, kRecord);
  // An empty text may come as a view with no bytes behind it at all.
  if (n > 0) std::memcpy(b, bytes, std::min<size_t>(n, kRecord));
  rec_access_long(kPut, channel, record);
}

}  // namespace

void printer_text_put(int channel, int record, std::string_view text) { put_record(channel, record, text.data(), text.size()); }

void printer_number_put(int channel, int record, int32_t value) {
  char b[4];
  le_put_i32(b, 0, value);
  put_record(channel, record, b, 4);
}

namespace {

void read_definition(const std::string& ch, PrinterTable& p) {
  p.name = record_text(ch, 2) + "/" + record_text(ch, 1);
  p.type = record_number(ch, 3);
  p.file_name = record_text(ch, 4);
  p.ask = record_number(ch, 5);
  p.port = record_number(ch, 6);
  p.serial = record_text(ch, 7);
  p.queue = record_text(ch, 8);
  p.banner = record_text(ch, 9);
  p.copies = record_number(ch, 10);
  p.page_length = record_number(ch, 12);
  p.page_width = record_number(ch, 13);
  p.default_font = std::max(0, record_number(ch, 14) - 1);
  p.init_file = record_text(ch, 15);
}

void read_fonts(const std::string& table, PrinterTable& p) {
  const auto* b = reinterpret_cast<const unsigned char*>(table.data());
  size_t size = table.size(), at = 1;
  for (int i = 0, count = b[0]; i < count && at + 3 <= size; ++i) {
    PrinterFont f;
    f.pitch = b[at];
    f.lines = b[at + 1];
    size_t n = std::min<size_t>(b[at + 2], size - (at + 3));
    f.select = table.substr(at + 3, n);
    f.label = std::to_string(f.pitch) + " Pitch";
    at += 3 + n;
    p.fonts.push_back(f);
  }
}

// The default font's pitch sets the scale of every font's page width; the
// definition's page length replaces the default font's lines per page.
void scale_fonts(PrinterTable& p) {
  int32_t length = p.page_length;
  p.page_length = kDefaultLines;
  if (p.fonts.empty()) {
    if (length > 0) p.page_length = length;
    return;
  }
  if (static_cast<size_t>(p.default_font) >= p.fonts.size()) p.default_font = 0;
  PrinterFont& d = p.fonts[static_cast<size_t>(p.default_font)];
  if (d.pitch == 0) d.pitch = kDefaultPitch;
  if (length > 0) d.lines = length;
  long k = static_cast<long>(p.page_width) * 1000 / d.pitch;
  for (PrinterFont& f : p.fonts) {
    f.width = static_cast<int>(f.pitch * k / 1000);
    if (f.lines == 0) f.lines = kDefaultLines;
  }
  p.page_length = d.lines;
}

void read_description(const std::string& ch, PrinterTable& p) {
  p.emphasis_on = length_text(ch, 2);
  p.emphasis_off = length_text(ch, 3);
  p.start_text = length_text(ch, 4);
  p.end_text = length_text(ch, 5);
  p.box_text = record_text(ch, 6);
  p.second_on = length_text(ch, 13);
  p.second_off = length_text(ch, 14);
  read_fonts(raw_record(ch, 8), p);
  scale_fonts(p);
}

}  // namespace

PrinterTable printer_definition_of(const std::string& image) {
  PrinterTable p;
  read_definition(image, p);
  return p;
}

void printer_load() {
  PrinterTable& p = startup_state().printer;
  p = PrinterTable{};
  p.file = full_path_text(rt_config().config_dir + printer_file_base(std::string(setting_text_view(kSettingPrinterFile))) + ".PRF");
  std::string description;
  {
    OpenChannel ch(printer_file_open(p.file, kPrinterRecords));
    std::string image = record_image(ch.get());
    read_definition(image, p);
    description = printer_file_base(record_text(image, 2));
  }
  OpenChannel ch(printer_file_open(full_path_text(rt_config().config_dir + description + ".PDF"), kDefinitionRecords));
  read_description(record_image(ch.get()), p);
  ch.close();
  printer_definition_apply(p);
}

namespace {

// The image of a file's bytes as record_image gives a channel's: a record
// cut short reads as zero bytes.
std::string bytes_image(std::string bytes) {
  bytes.resize(bytes.size() / kRecord * kRecord);
  bytes.resize(static_cast<size_t>(kImageRecords) * kRecord, '\0');
  return bytes;
}

}  // namespace

std::vector<PrinterTable> printer_tables() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(full_path_text(rt_config().config_dir), ec)) {
    std::string n = e.path().filename().string();
    if (n.size() > 4 && e.is_regular_file(ec) && equal_nocase(std::string_view(n).substr(n.size() - 4), ".PRF"))
      names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  std::vector<PrinterTable> out;
  for (const std::string& n : names) {
    PrinterTable p;
    p.file = full_path_text(rt_config().config_dir + n);
    std::string definition, description;
    if (!read_whole_file(p.file, definition) || definition.size() < static_cast<size_t>(kRecord)) continue;
    std::string image = bytes_image(definition);
    read_definition(image, p);
    std::string pdf = full_path_text(rt_config().config_dir + printer_file_base(record_text(image, 2)) + ".PDF");
    if (!read_whole_file(pdf, description)) description.clear();
    read_description(bytes_image(description), p);
    out.push_back(std::move(p));
  }
  return out;
}

void printer_free() {
  startup_state().printer = PrinterTable{};
  printer_codes_free();
}

std::string printer_destination_text(int type) { return printer_port_text(startup_state().printer, type); }

std::string printer_port_text(const PrinterTable& p, int type) {
  std::string name = msg_line(kMsgDestinations, type);
  switch (type) {
    case 1: return name + " " + p.file_name;
    case 3: return name + " " + p.queue;
    case 4: return name + " " + p.serial;
    case 2: return p.port ? std::string(trim_end(name)) + std::to_string(p.port) + ":" : "PRN:";
    default: return name;
  }
}

}  // namespace zq
