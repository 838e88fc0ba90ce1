// The station strings and the panel words.
//
// A station keeps eight strings (0 to 7) that outlive a single screen: the
// station server's state of the record being worked on (string 0) and the
// record's sections (1 to 7). String 1 is also the panel word list: words
// separated by the separator character; panels show word n with "{v" n "}"
// and change it with a "V" n field. When the station-string setting is on,
// a change of words is written to the station's station-string file, so
// that other programs and later sessions see it.
//
// The station-string file (data path 8, "COMSTR_." + the station number): a
// random file of 128-byte records holding strings 1, 2, ..., 7 and then 0,
// one after the other, each as
//   first record:  bytes 0-1  the string's length (16 bits, little-endian)
//                  bytes 2-127 its first 126 characters
//   further records, while characters remain: 128 characters each.
// Bytes after the end of a string in its last record are zero. The file is
// written whole beside itself and put in place of the old one.
#pragma once

#include <string>
#include <string_view>

namespace zq {

constexpr int kStationStrings = 8;
constexpr int kStationRecord = 128;

struct StationStringsHooks {
  // The station-string setting; null: off.
  bool (*enabled)() = nullptr;
  // The station-string file's path; null or empty: there is none.
  std::string (*file)() = nullptr;
  // The station server's answer to a changed word 1 (old word, new word): 0
  // when it accepts it. The station-to-server request is the station
  // server's to send (its request with the old word in section 1 and the
  // new one in section 4); until it is there (null) every word is accepted.
  int (*confirm)(std::string_view old_word, std::string_view new_word) = nullptr;
  // The interview's sub-routine runner over a text (null: the text as it is).
  std::string (*run_sub)(std::string_view text) = nullptr;
};

struct StationStringsState {
  std::string strings[kStationStrings];
  char separator = '|';  // the word separator (the interview's settings set it)
  StationStringsHooks hooks;
};

StationStringsState& station_strings_state();
// Empties the strings and forgets the separator (the hooks stay).
void station_strings_reset();

// Word n (from 1) of the panel word list; empty when there are fewer words.
std::string panel_word(int n);
// Replaces word n by text: nothing with the setting off or when the list has
// fewer words; in form mode a new word 1 must be accepted by the server first.
void panel_word_set(int n, std::string_view text);
// The text through the sub-routine runner, with every "{v" n "}" (v in
// either case) replaced by panel word n.
std::string panel_words_expand(std::string_view text);
// Asks the server to accept a new word 1, letting the user correct it
// (panel 26) as long as it does not: 0 when accepted, else the last answer.
int panel_word_confirm(std::string_view old_word, std::string new_word);

// The station-string file's bytes for the strings, and the strings of such
// bytes (false, nothing changed, when they are short or not such a file).
std::string station_strings_bytes(const std::string (&strings)[kStationStrings]);
bool station_strings_parse(std::string_view bytes, std::string (&strings)[kStationStrings]);

// Writes the station-string file: 0, or the errno of the failure (the old
// file then stays as it was). Without a file name nothing is written.
int station_strings_save();
// Reads the strings back from the file: false (the strings as they were)
// when it is missing, short or holds garbage.
bool station_strings_load();

}  // namespace zq
