// The settings files of the four layers.
#include "shell/core/settings_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

// The hex escape stops at Z, which is no hex digit, so the array holds the four signature bytes
// and a closing zero; copies and compares take 4 bytes to leave that zero out.
constexpr char kSignature[] = "\xFFZQC";
constexpr int kFileTypeByte = 9, kFileTypeSettings = 4;
constexpr int kVersionByte = 11;
constexpr int kMsgWorking = 273;
const char* const kExtensions[kLayers] = {".SRF", ".SRF", ".URF", ".JRF"};

// Works on whichever channel the store holds, so a file must be open before this, clear_buffer or
// put_record is called.
char* record_buffer() { return GetFCB(settings().channel).buffer; }
void clear_buffer() { std::memset(record_buffer(), 0, kSettingRecord); }

void put_record(int record) { rec_access_long(kPut, settings().channel, record); }

// A new file: the header and a zero record for every setting.
void write_new_file() {
  char* b = record_buffer();
  clear_buffer();
  std::memcpy(b, kSignature, 4);
  b[kFileTypeByte] = kFileTypeSettings;
  b[kVersionByte] = 1;
  put_record(1);
  clear_buffer();
  // Records 2 to 321, so a new file is 321 * 128 = 41088 bytes long.
  for (int r = 2; r <= kSettingFileRecords + 1; ++r) put_record(r);
}

// The older numbering kept the printer file in setting 201, among the
// settings 200 to 249 that the current numbering does not use.
constexpr int kOldPrinterFile = 201, kOldFirst = 200, kOldLast = 249;

int record_of(int setting) { return setting + 1; }

// The older numbering: its printer file moves to the current one, and its
// settings 200 to 249 are cleared.
void convert_numbering() {
  // Relies on the caller having just read record 1: only the version byte changes, the rest of the
  // header goes back as it was.
  char* b = record_buffer();
  b[kVersionByte] = 1;
  put_record(1);
  // The get fills the same buffer the put writes from, so the record moves without a copy. It must
  // come before the clearing below, because setting 201 lies within 200 to 249.
  if (rec_access_long(kGet, settings().channel, record_of(kOldPrinterFile))) put_record(record_of(kSettingPrinterFile.n));
  clear_buffer();
  for (int n = kOldFirst; n <= kOldLast; ++n) put_record(record_of(n));
}

std::string layer_directory(int layer) {
  if (layer == kLayerJob) return job_state().data_path[9];
  return rt_config().config_dir;
}

// The setting in the record b, stored into the store.
void store_record(int n, int layer, const char* b) {
  int type = le_u16(b, 0);
  uint32_t value = le_u32(b, 2);
  switch (type) {
    case kSetFlag: store_flag(n, layer, value != 0); break;
    case kSetNumber: store_number(n, layer, static_cast<int32_t>(value)); break;
    case kSetText: {
      // Drops the zero filling from the end: "ABC" and 123 zeros give length 3. A record of zeros
      // only gives an empty text that still counts as defined.
      size_t len = kSettingTextMax;
      while (len > 0 && b[2 + len - 1] == 0) --len;
      store_text(n, layer, std::string_view(b + 2, len));
      break;
    }
    // The store keeps what a lower layer put there, which is how a later layer overrides only the
    // settings it defines.
    default: break;  // not defined in this file
  }
}

bool file_present(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Said at once once the message file is open; before, the file waits for
// settings_refused_show.
void settings_refused(const std::string& path) {
  if (!msg_file_open()) {
    settings().refused.push_back(path);
    return;
  }
  StrVar name(vec_copy(path));
  form_window(kPanelNotSettingsFile, {name});
}

}  // namespace

std::string settings_layer_path(int layer, std::string_view base) {
  if (layer < 0 || layer >= kLayers || base.empty()) return {};
  return full_path_text(layer_directory(layer) + std::string(base) + kExtensions[layer]);
}

std::string settings_file_name(int layer) {
  if (layer < 0 || layer >= kLayers) return {};
  return settings_layer_path(layer, settings().layer_name[layer]);
}

void settings_close_file() {
  SettingsStore& s = settings();
  if (s.channel) CLOSE(s.channel);
  s.channel = 0;
  s.open_layer = -1;
}

bool settings_open_layer(int layer) {
  SettingsStore& s = settings();
  // The open file is known by its layer number alone, so whoever changes a layer's name must close
  // the file first.
  if (s.channel && s.open_layer == layer) {
    clear_buffer();
    return true;
  }
  settings_close_file();
  std::string path = settings_file_name(layer);
  if (path.empty()) return false;
  s.channel = OPEN(vec_copy(path), 'R', kSettingRecord);
  uint32_t size = GetFCB(s.channel).length;
  if (size == 0) {
    write_new_file();
  } else if (size < kSettingRecord || !rec_access_long(kGet, s.channel, 1) ||
             std::memcmp(record_buffer(), kSignature, 4) != 0) {
    // Not a settings file: it is not ours to change.
    settings_close_file();
    settings_refused(path);
    return false;
  } else if (record_buffer()[kVersionByte] == 0) {
    convert_numbering();
  }
  // Callers get a zeroed buffer and fill in only type and value; all other bytes of the record are
  // then zero.
  clear_buffer();
  // Set only after the header has passed, so a refused file never counts as the open layer.
  s.open_layer = layer;
  return true;
}

bool settings_job_write(std::string_view job, int n, std::string_view value) {
  SettingsStore& s = settings();
  if (n < 1 || n >= kSettings || job.empty()) return false;
  // The type comes from the store as now loaded, not from the job's file.
  int type = s.type[n] & 0x0F;
  if (type != kSetFlag && type != kSetNumber && type != kSetText) return false;
  bool on = !value.empty() && (value[0] == 't' || value[0] == 'T');
  // The copy gives strtol the closing zero a string_view may lack. "12x" gives 12, "abc" gives 0.
  int32_t number = static_cast<int32_t>(std::strtol(std::string(value).c_str(), nullptr, 10));
  if (job == s.layer_name[kLayerJob]) {
    // The current job's: the store changes with its file.
    if (type == kSetFlag) store_flag(n, kLayerJob, on);
    if (type == kSetNumber) store_number(n, kLayerJob, number);
    if (type == kSetText) store_text(n, kLayerJob, value.substr(0, kSettingTextMax));
    settings_write_record(kLayerJob, n);
    return true;
  }
  // Another job's file, written alone: the store keeps the current job's.
  std::string current = s.layer_name[kLayerJob];
  // Without this close, settings_open_layer would find the job layer already open and the value
  // would land in the current job's file.
  settings_close_file();
  s.layer_name[kLayerJob] = std::string(job);
  bool opened = settings_open_layer(kLayerJob);
  if (opened) {
    char* b = record_buffer();
    b[0] = static_cast<char>(type);
    if (type == kSetFlag) le_put_u32(b, 2, on ? 1u : 0u);
    if (type == kSetNumber) le_put_u32(b, 2, static_cast<uint32_t>(number));
    if (type == kSetText) std::memcpy(b + 2, value.data(), std::min<size_t>(value.size(), kSettingTextMax));
    put_record(record_of(n));
  }
  // Closed again before the name goes back, so that the next write to the job layer opens the
  // current job's file.
  settings_close_file();
  s.layer_name[kLayerJob] = current;
  return opened;
}

void settings_write_record(int layer, int n) {
  // Setting 0 is turned away because its record would be record 1, the header.
  if (n < 1 || n >= kSettings || !settings_open_layer(layer)) return;
  char* b = record_buffer();
  int type = settings().type[n] & 0x0F;
  b[0] = static_cast<char>(type);
  if (type == kSetFlag) le_put_u32(b, 2, static_cast<uint32_t>(setting_flag(n)));
  if (type == kSetNumber) le_put_u32(b, 2, static_cast<uint32_t>(setting_number(n)));
  if (type == kSetText) {
    std::string_view t = setting_text_view(n);
    std::memcpy(b + 2, t.data(), std::min<size_t>(t.size(), kSettingTextMax));
  }
  put_record(n + 1);
}

void settings_refused_show() {
  // Taken out of the store first: settings_refused appends to that list again while the message
  // file is still closed, which must not happen to the list being walked.
  std::vector<std::string> refused = std::move(settings().refused);
  settings().refused.clear();
  for (const std::string& path : refused) settings_refused(path);
}

bool settings_load_layer(std::string_view name, int layer) {
  if (layer < 0 || layer >= kLayers) return true;
  // Set before the path is built from it, and kept when the file is missing, so a later change
  // creates the file under this name.
  settings().layer_name[layer] = std::string(name);
  std::string path = settings_file_name(layer);
  // Checked here because settings_open_layer would create a missing file.
  if (path.empty() || !file_present(path)) return true;
  if (!settings_open_layer(layer)) return false;
  // Settings 1 .. 319 (records 2 .. 320), read in one go; a record cut
  // short ends the file.
  std::string records(static_cast<size_t>(kSettings - 1) * kSettingRecord, '\0');
  uint32_t length = GetFCB(settings().channel).length;
  // The test keeps the unsigned subtraction from wrapping when the file holds no more than its
  // header.
  size_t want = std::min<size_t>(records.size(), length > kSettingRecord ? length - kSettingRecord : 0);
  size_t got = channel_read_at(settings().channel, kSettingRecord, records.data(), want);
  // Setting n needs n * 128 bytes: with 300 read, settings 1 and 2 are stored and the 44 bytes
  // left over are not.
  for (int n = 1; n < kSettings && static_cast<size_t>(n) * kSettingRecord <= got; ++n)
    store_record(n, layer, records.data() + static_cast<size_t>(n - 1) * kSettingRecord);
  return true;
}

void settings_reload(int count, std::string_view extra) {
  SettingsStore& s = settings();
  // Leaves room for the extra layer: at most layers 0 to 2 are reloaded, so the extra one is layer
  // 3 at the highest.
  if (count > kLayerJob) count = kLayerJob;
  OpenWindow window(ui_screen() ? form_window_open(kMsgWorking) : -1);
  // Empties the values but not the layer names, which the loop below needs.
  settings_clear();
  int layers = count;
  if (!extra.empty()) s.layer_name[layers++] = std::string(extra);
  for (int l = 0; l < layers; ++l) {
    if (window.get() >= 0) {
      StrVar name(vec_copy(s.layer_name[l] + kExtensions[l]));
      form(kPanelLoadingLayer, {name});
    }
    settings_load_layer(std::string(s.layer_name[l]), l);
  }
  settings_apply(0);
}

void settings_free() {
  // With the names gone settings_file_name returns an empty path, so no layer can be opened until
  // one is named again.
  for (std::string& n : settings().layer_name) n.clear();
  settings_clear();
  printer_free();
}

}  // namespace zq
