// Start-up of one station: the start-up keywords (environment variable ZQ,
// command line, environment file), the configuration directory, the station
// and the user, the key names of the installation (ZQ$SYS.VAR), the four
// settings layers and their copy into the shell's working globals, the
// printer table, the station semaphore and the main shell window.
//
// ZQ$SYS.VAR: blocks of 16-bit little-endian words, each beginning with a
// tag and a count; a block of tag 0 holds count entries (16-bit key code,
// 16-bit length L, L bytes of the key's name) and replaces the key-name
// table; a block of any other tag has no further data.
//
// zq.stn (station directory): 10-byte records, record n the network
// address (4-byte network number, 6-byte node) of station n.
// zq.usr (station directory): lines "login=settings name".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq {

// One font of the printer description's font table.
struct PrinterFont {
  int pitch = 0;           // characters per inch
  int lines = 0;           // lines per page
  std::string select;      // what the printer is sent to select the font
  int width = 0;           // the page width in characters of this font
  std::string label;       // the pitch + " Pitch"
};

// The printer record: the printer definition (.PRF) named by kSettingPrinterFile and
// the printer description (.PDF) it names (printer.cpp gives the records).
struct PrinterTable {
  std::string file;        // the .PRF file read
  std::string name;        // record 2's text, "/", record 1's text
  int type = 0;            // output kind (record 3): 1 file, 2 port, 3 queue, 4 serial
  int port = 0;            // parallel port (record 6), 0 the PRN device
  std::string serial;      // serial settings (record 7)
  std::string queue;       // print queue (record 8)
  std::string banner;      // the banner of queued output (record 9)
  int copies = 0;          // record 10
  std::string file_name;   // output file (record 4); "?" asks, empty the job's
  int ask = 0;             // record 5: the output file's name gets a "?" in front
  std::string init_file;   // the printer's initialisation file (record 15)
  int default_font = 0;    // record 14, from 0
  int page_width = 0;      // record 13: characters of the default font
  int page_length = 66;    // record 12, else the default font's lines, else 66
  std::vector<PrinterFont> fonts;  // the description's record 8
  std::string emphasis_on, emphasis_off;  // the description's records 2 and 3
  std::string second_on, second_off;      // its records 13 and 14
  std::string start_text, end_text;       // its records 4 and 5
  std::string box_text;    // its record 6: the box characters of style 1
};

struct StartupState {
  std::string menu_dir;            // :MNU, else the configuration directory
  std::string station_dir;         // :STN, else the configuration directory
  std::string env_file;            // the environment file read
  bool network_off = false;        // Z on the command line or in ZQ
  int station_wanted = 0;          // :S as given (negative: move the entry)
  int sysid = 0, location = 0, operator_number = 0;
  bool nocont = false, nomouse = false, filecomment = false, tracetask = false;
  bool jobdiary = false, nodiary = false, hour24 = false, chi = false;
  int country = 0;
  int reserved_rows = 0;           // rows kept free at the bottom of the screen
  int box_set = 0;                 // the box-character table in use
  int startup_charset = 0;         // :CP as started
  std::string limit;               // :LIMIT name=count
  // What start-up says about its words and files: printed at once without a
  // screen; with one, shown on the status screen and printed again after
  // the terminal is given back.
  std::vector<std::string> warnings;
  bool hold_warnings = false;      // start-up keeps them until it knows whether a screen is shown
  std::string user_keyword;        // :USER as given
  std::string program_tag = "ZQPROG ";
  std::string build_stamp, build_time;
  std::string title_text;          // message 43
  std::vector<std::string> message_lines;  // message 88
  std::string station_text;        // the station number as text
  std::string status_file;         // data path 4 + "ZQSTS" + station + ".DOC"
  uint32_t station_semaphore = 0;
  uint32_t limit_semaphore = 0;
  // What settings_apply copies for the modules.
  uint16_t options1 = 0, options2 = 0;
  int16_t direct_read = 0, line_feed_ends_text = 0;  // the flags kSettingDirectRead, kSettingLineFeedEndsText
  uint8_t option_byte = 0;
  int16_t number_table[4][6] = {};
  int data_source_mode = 0;        // kSettingDataSource
  int32_t numbers[320] = {};       // by number: the filter characters and the limits from kSettingQuestionLimit on
  int number_width = 3;            // 4 when kSettingQuestionLimit is above 999
  int question_limit = 1000;
  char loop_code_letter = 'D';     // 'A' to 'H'
  std::string keymap_name;
  bool started = false;            // start-up is over: its reports are the screen's
  // While start-up applies the settings layer after layer, the message file
  // and the printer files that an earlier pass opened, named the same, are
  // kept instead of read again: what each pass opened, empty when nothing.
  bool layering = false;
  std::string message_file_kept, printer_kept;
  int32_t extra_questions = 12, extra_jumps = 12, extra_loops = 12;  // the interview tables' extra slots
  PrinterTable printer;
};

StartupState& startup_state();
void startup_reset();

void startup(char** argv, int argc);
// The build stamp (the version, the program file's date and "X", the
// letter of a protected-mode host; "7.0" when the date cannot be read) and
// the file's time and date in the date format.
void make_build_stamp();

// Interprets the start-up words from position i against the keyword table;
// returns the next position. A word that is no keyword is reported as
// "Ignored invalid environment setting = %s" and skipped.
size_t startup_keyword(const std::vector<std::string>& words, size_t i);
// A warning of the start-up (StartupState::warnings).
void startup_warning(const std::string& text);
// The words of the first line of an environment file: at most 77
// characters, a final control character dropped, each word as written;
// false when it cannot be read.
[[nodiscard]] bool read_env_file(const std::string& path, std::vector<std::string>& words);

// Copies the settings into the shell's globals; a non-zero flag also checks
// the key map.
void settings_apply(int flag);
// Loads the key map of that name; one that cannot be loaded is said (a
// warning of the start-up while it runs, a message afterwards) and the keys
// stay as they were. A map that is not there is no news.
void keymap_check_said(std::string_view name);

// The key names of ZQ$SYS.VAR into the key-name table; false when the file
// cannot be read.
[[nodiscard]] bool sysvar_load(const std::string& path, std::vector<std::pair<std::string, int>>& table);

// The station number from zq.stn for this station's address (added when
// missing; moved for a negative wanted number).
int station_lookup(const std::string& path, const uint8_t address[10], bool node_only, int wanted);
// The settings name of a user from zq.usr; the user's own name when none.
std::string user_lookup(const std::string& path, const std::string& user);
// True for a name of letters, digits, '_' and '-' (what :USER may hold).
bool plain_name(std::string_view name);

// Reads the printer record and hands the print layer its printer
// definition (and the text writer the fonts' codes).
void printer_load();
void printer_free();
// The installation's printers: every printer definition (.PRF) of the
// configuration directory with the description it names, read without
// changing anything (a file too short to hold its first record is left
// out), in the order of their names.
std::vector<PrinterTable> printer_tables();
// The printer destination text of a destination type.
std::string printer_destination_text(int type);
// The same for a printer record: the kind's word (message 72) and where it
// prints (the file, the port, the queue or the serial settings).
std::string printer_port_text(const PrinterTable& p, int kind);

// ---- The printer files' records, for the printer installation ----
constexpr int kPrinterDefinitionRecords = 20;   // a new .PRF
constexpr int kPrinterDescriptionRecords = 8;   // a new .PDF
// The printer file of the configuration directory for a name (DEFAULT when
// it is empty or names a directory) and an extension (".PRF", ".PDF").
std::string printer_file_path(std::string_view name, std::string_view extension);
// Opens a printer file; an empty one is given that many zero records, and
// the user is told so (window 273, panel 935).
int printer_file_open(const std::string& path, int records);
// The first 20 records of an open printer file (past its end: zero bytes).
std::string printer_file_image(int channel);
// A text record (trailing zero bytes and blanks cut) and a number record
// of an image.
std::string printer_text_get(const std::string& image, int record);
// The printer record's fields that a definition's image gives (no fonts).
PrinterTable printer_definition_of(const std::string& image);
int32_t printer_number_get(const std::string& image, int record);
// Writes one record of an open printer file, zero-filled behind the value.
void printer_text_put(int channel, int record, std::string_view text);
void printer_number_put(int channel, int record, int32_t value);

}  // namespace zq
