// The store's side of the settings files: storing values read from a file,
// and writing one setting's record into its layer's file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

void store_flag(int n, int layer, bool on);
void store_number(int n, int layer, int32_t value);
void store_text(int n, int layer, std::string_view text);

// Writes record n + 1 of the layer's file from the store's value of n.
void settings_write_record(int layer, int n);
// Setting n of a job's layer (its settings file, made when missing) set
// from a text as the setting's type takes it: a flag is on when the text
// begins with "t" or "T", a number is the text's number, a text is the
// text. The current job's setting changes in the store too; another job's
// only in its file. False when the setting has no type or the file is no
// settings file.
bool settings_job_write(std::string_view job, int n, std::string_view value);

// The names the layers' files are made of: a station's number ("ZQ" and
// the number) and a user's settings name, whose file name holds at most 8
// characters.
constexpr int kStationNumberMost = 9999;
constexpr size_t kUserNameMost = 8;

// The host path of a layer's settings file of that base name: the layer's
// directory, the name and the layer's extension.
std::string settings_layer_path(int layer, std::string_view base);

}  // namespace zq
