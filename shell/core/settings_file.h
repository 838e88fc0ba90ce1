// The store's side of the settings files: storing values read from a file,
// and writing one setting's record into its layer's file.
#pragma once

#include <cstdint>
#include <string_view>

namespace zq {

void store_flag(int n, int layer, bool on);
void store_number(int n, int layer, int32_t value);
void store_text(int n, int layer, std::string_view text);

// Writes record n + 1 of the layer's file from the store's value of n.
void settings_write_record(int layer, int n);

}  // namespace zq
