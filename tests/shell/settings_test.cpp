// The settings store: layers loaded from real settings files, changes
// written into the file of the layer that defines them, old files
// converted, and damaged or foreign files left as they are.
#include "shell/core/settings.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "tests/shell/shell_fixture.h"

namespace zq {
namespace {

class Settings : public ShellInstall {
 protected:
  void SetUp() override {
    ShellInstall::SetUp();
    job_state().data_path[9] = dir.path();
  }
  // Record n + 1 of a file: setting n.
  std::string record(const std::string& file, int n) { return dir.read(file).substr(128 * static_cast<size_t>(n), 128); }
};

TEST_F(Settings, LaterLayersOverrideAndReadingFollowsTheType) {
  dir.write("DEFAULT.SRF", settings_file({{3, 1, 1}, {85, 2, 2}, {20, 3, 0, "LASER"}, {4, 1, 1}}));
  dir.write("ANN.URF", settings_file({{3, 1, 0}}));
  settings_load_layer("DEFAULT", kLayerInstall);
  settings_load_layer("ZQ5", kLayerStation);  // no such file: skipped
  settings_load_layer("ANN", kLayerUser);
  EXPECT_EQ(setting_flag(3), 0);
  EXPECT_EQ(setting_layer(3), kLayerUser);
  EXPECT_EQ(setting_type(3), kSetFlag);
  EXPECT_EQ(setting_number(4), 1);   // a flag that is on
  EXPECT_EQ(setting_number(85), 2);
  EXPECT_EQ(setting_text_view(85), "");  // a number is no text
  EXPECT_EQ(setting_text_view(20), "LASER");
  EXPECT_EQ(setting_layer(20), kLayerInstall);
  EXPECT_EQ(setting_number(999), 0);
}

TEST_F(Settings, AChangeGoesIntoTheFileOfTheLayerThatDefinedIt) {
  dir.write("DEFAULT.SRF", settings_file({{85, 2, 2}}));
  dir.write("JOB1.JRF", settings_file({}));
  std::string job_before = dir.read("JOB1.JRF");
  settings_load_layer("DEFAULT", kLayerInstall);
  settings_load_layer("JOB1", kLayerJob);
  EXPECT_EQ(set_setting_number(-1, 85, -7), 1);
  EXPECT_EQ(setting_number(85), -7);
  std::string r = record("DEFAULT.SRF", 85);
  EXPECT_EQ(r.substr(0, 6), std::string("\x02\x00\xF9\xFF\xFF\xFF", 6));
  EXPECT_EQ(dir.read("JOB1.JRF"), job_before);
  // A user file that does not exist yet is made whole when first written.
  settings_load_layer("ANN", kLayerUser);
  EXPECT_EQ(set_setting_number(kLayerUser, 85, 9), 1);
  EXPECT_EQ(dir.read("ANN.URF").size(), 128u * 321);
  EXPECT_EQ(setting_layer(85), kLayerUser);
  settings_clear();
  settings_load_layer("DEFAULT", kLayerInstall);
  settings_load_layer("ANN", kLayerUser);
  EXPECT_EQ(setting_number(85), 9);
}

TEST_F(Settings, ASetterOfAnotherTypeChangesNothing) {
  dir.write("DEFAULT.SRF", settings_file({{85, 2, 2}, {13, 1, 1}}));
  std::string before = dir.read("DEFAULT.SRF");
  settings_load_layer("DEFAULT", kLayerInstall);
  EXPECT_EQ(set_setting_text(-1, 85, vec_copy("x")), 0);
  EXPECT_EQ(set_setting_flag(-1, 85, 1), 0);
  EXPECT_EQ(set_setting_number(-1, 13, 5), 0);
  EXPECT_EQ(set_setting_number(-1, 77, 5), 0);  // not defined at all
  EXPECT_EQ(setting_number(85), 2);
  EXPECT_EQ(setting_flag(13), 1);
  EXPECT_EQ(dir.read("DEFAULT.SRF"), before);
}

TEST_F(Settings, OldNumberingIsConvertedOnOpen) {
  dir.write("DEFAULT.SRF", settings_file({{201, 3, 0, "OLDPRN"}, {209, 2, 5}, {250, 2, 6}, {20, 3, 0, "NEW"}}, 0));
  settings_load_layer("DEFAULT", kLayerInstall);
  EXPECT_EQ(setting_text_view(20), "OLDPRN");
  EXPECT_EQ(setting_type(201), kSetUndefined);
  EXPECT_EQ(setting_type(209), kSetUndefined);
  EXPECT_EQ(setting_number(250), 6);
  EXPECT_EQ(dir.read("DEFAULT.SRF")[11], 1);
}

TEST_F(Settings, TextsKeepTheirBytesAndTheirLength) {
  dir.write("DEFAULT.SRF", settings_file({{62, 3, 0, ""}, {24, 3, 0, "ZQ"}}));
  settings_load_layer("DEFAULT", kLayerInstall);
  std::string full(126, 'x');
  full[10] = '\0';
  EXPECT_EQ(set_setting_text(-1, 62, vec_copy(full)), 1);
  std::string shorter = std::string("ab\0cd", 5);
  EXPECT_EQ(set_setting_text(-1, 24, vec_copy(shorter + std::string(3, '\0'))), 1);
  settings_clear();
  settings_load_layer("DEFAULT", kLayerInstall);
  EXPECT_EQ(setting_text_view(62), full);
  EXPECT_EQ(setting_text_view(24), shorter);
}

TEST_F(Settings, RecordsAndStoreStayInStep) {
  // Setting 320 has a record but no place in the store; a text setting
  // above 255 has its own slot and leaves the menu names (24) alone.
  std::string f = settings_file({{24, 3, 0, "ZQ"}, {280, 3, 0, "NOT THE MENU"}, {319, 1, 1}});
  f[128 * 320] = 2;
  f[128 * 320 + 2] = 42;
  dir.write("DEFAULT.SRF", f);
  settings_load_layer("DEFAULT", kLayerInstall);
  EXPECT_EQ(setting_text_view(24), "ZQ");
  EXPECT_EQ(setting_text_view(280), "NOT THE MENU");
  EXPECT_EQ(setting_flag(319), 1);
  EXPECT_EQ(setting_number(320), 0);
  EXPECT_EQ(set_setting_text(-1, 280, vec_copy("CHANGED")), 1);
  EXPECT_EQ(setting_text_view(24), "ZQ");
}

TEST_F(Settings, CutAndForeignFilesAreNotOverwritten) {
  std::string f = settings_file({{10, 3, 0, "TEN"}, {48, 2, 48}, {49, 2, 49}});
  f.resize(128 * 49 + 60);  // cut in the middle of setting 49's record
  dir.write("DEFAULT.SRF", f);
  settings_load_layer("DEFAULT", kLayerInstall);
  EXPECT_EQ(setting_text_view(10), "TEN");
  EXPECT_EQ(setting_number(48), 48);
  EXPECT_EQ(setting_type(49), kSetUndefined);
  EXPECT_EQ(dir.read("DEFAULT.SRF"), f);
  std::string letter = "Dear station,\nthis is not a settings file.\n";
  dir.write("ANN.URF", letter);
  settings_load_layer("ANN", kLayerUser);
  EXPECT_EQ(set_setting_number(kLayerUser, 48, 1), 1);  // stored, but not into the letter
  EXPECT_EQ(dir.read("ANN.URF"), letter);
}

// The store has a slot for every setting: the four layers together may
// define every number as a text or a number, past the 64 texts and 96
// numbers the store once held, and each keeps its own value.
TEST_F(Settings, EverySettingOfEveryLayerFindsItsSlot) {
  auto text_of = [](int n) { return "T" + std::to_string(1000 + n).substr(1); };  // four bytes
  const char* files[kLayers] = {"DEFAULT.SRF", "ZQ5.SRF", "ANN.URF", "JOB1.JRF"};
  const char* names[kLayers] = {"DEFAULT", "ZQ5", "ANN", "JOB1"};
  std::string f[kLayers];
  for (int l = 0; l < kLayers; ++l) f[l] = settings_file({});
  for (int n = 1; n < kSettings; ++n) {
    std::string& file = f[n % kLayers];
    size_t at = 128 * static_cast<size_t>(n);
    bool text = n % 3 != 0;
    file[at] = static_cast<char>(text ? kSetText : kSetNumber);
    if (text) file.replace(at + 2, 4, text_of(n));
    else file[at + 2] = static_cast<char>(n % 100);
  }
  for (int l = 0; l < kLayers; ++l) dir.write(files[l], f[l]);
  for (int l = 0; l < kLayers; ++l) settings_load_layer(names[l], l);
  for (int n = 1; n < kSettings; ++n) {
    EXPECT_EQ(setting_layer(n), n % kLayers) << n;
    if (n % 3 != 0) EXPECT_EQ(setting_text_view(n), text_of(n)) << n;
    else EXPECT_EQ(setting_number(n), n % 100) << n;
  }
}

// A setting's name reads and changes its own kind only: reading a flag as a
// number, or setting a text as a flag, does not compile.
template <class S>
concept ReadsAsFlag = requires(S s) { setting_flag(s); };
template <class S>
concept ReadsAsNumber = requires(S s) { setting_number(s); };
template <class S>
concept ReadsAsText = requires(S s) { setting_text_view(s); };
template <class S>
concept SetsAsFlag = requires(S s) { set_setting_flag(-1, s, 1); };
template <class S>
concept SetsAsNumber = requires(S s) { set_setting_number(-1, s, 1); };
static_assert(ReadsAsFlag<FlagSetting> && !ReadsAsNumber<FlagSetting> && !ReadsAsText<FlagSetting>);
static_assert(ReadsAsNumber<NumberSetting> && !ReadsAsFlag<NumberSetting> && !ReadsAsText<NumberSetting>);
static_assert(ReadsAsText<TextSetting> && !ReadsAsFlag<TextSetting> && !ReadsAsNumber<TextSetting>);
static_assert(SetsAsFlag<FlagSetting> && !SetsAsFlag<TextSetting> && !SetsAsNumber<FlagSetting>);
static_assert(!std::is_convertible_v<int, FlagSetting> && !std::is_convertible_v<NumberSetting, int>);
// Each name keeps the setting's number.
static_assert(kSettingDrainKeys.n == 31 && kSettingJobListLimit.n == 274 && kSettingDataPath[9].n == 59);

TEST_F(Settings, ANameReadsAndChangesItsSetting) {
  dir.write("DEFAULT.SRF", settings_file({{kSettingDrainKeys.n, 1, 1}, {kSettingJobListLimit.n, 2, 40},
                                          {kSettingDataPath[3].n, 3, 0, "D:\\"}}));
  settings_load_layer("DEFAULT", kLayerInstall);
  EXPECT_TRUE(setting_flag(kSettingDrainKeys));
  EXPECT_EQ(setting_number(kSettingJobListLimit), 40);
  EXPECT_EQ(setting_text_view(kSettingDataPath[3]), "D:\\");
  EXPECT_EQ(set_setting_flag(-1, kSettingDrainKeys, 0), 1);
  EXPECT_EQ(set_setting_number(-1, kSettingJobListLimit, 41), 1);
  EXPECT_EQ(set_setting_text(-1, kSettingDataPath[3], vec_copy("E:")), 1);
  settings_clear();
  settings_load_layer("DEFAULT", kLayerInstall);
  EXPECT_EQ(setting_flag(31), 0);
  EXPECT_EQ(setting_number(274), 41);
  EXPECT_EQ(setting_text_view(53), "E:");
}

}  // namespace
}  // namespace zq
