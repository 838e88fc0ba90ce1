// PINSTALL on the headless screen over a copy of the demo installation: a
// printer named for a settings layer, a definition made in its panel,
// saved and read back by the printer loader, the list of definitions, and
// names that cannot be printer files.
#include <gtest/gtest.h>

#include <string>

#include "runtime/files/paths.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "tab/install.h"
#include "tab/print/pinstall.h"
#include "tests/shell/shell_screen_fixture.h"

namespace zq {
namespace {

std::string number_record(int32_t v) {
  std::string r(128, '\0');
  for (int i = 0; i < 4; ++i) r[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return r;
}

std::string text_record(const std::string& t) {
  std::string r(128, '\0');
  r.replace(0, t.size(), t);
  return r;
}

class Pinstall : public ShellModulesScreen {
 protected:
  void SetUp() override {
    ShellModulesScreen::SetUp();
    tab_install();
  }
  void press(std::initializer_list<int> keys) {
    for (int k : keys) scripted().keys.push_back(k);
  }
  void type(const std::string& text) {
    for (char c : text) scripted().keys.push_back(static_cast<unsigned char>(c));
  }
  bool said(const std::string& text) const {
    for (const std::string& s : scripted().screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // A definition of 20 records: description, output kind, port, copies.
  void definition(const std::string& name, const std::string& description, int kind, int port, int copies) {
    std::string f;
    for (int r = 1; r <= 20; ++r) {
      switch (r) {
        case 1: f += text_record(description); break;
        case 3: f += number_record(kind); break;
        case 6: f += number_record(port); break;
        case 10: f += number_record(copies); break;
        case 13: f += number_record(96); break;
        default: f += std::string(128, '\0');
      }
    }
    dir.write(name + ".PRF", f);
  }
  std::string record(const std::string& name, int r) const {
    std::string bytes;
    EXPECT_TRUE(read_whole_file(dir.path() + name, bytes));
    return bytes.size() >= static_cast<size_t>(128 * r) ? bytes.substr(static_cast<size_t>(128 * (r - 1)), 128) : "";
  }
};

TEST_F(Pinstall, ANamedPrinterBecomesTheLayersPrinterAndIsLoaded) {
  definition("LASER", "Laser in room 4", 2, 0, 2);
  EXPECT_EQ(run_module(kModulePinstall, "STATION LASER"), 1);
  EXPECT_EQ(setting_text_view(kSettingPrinterFile), "LASER");
  EXPECT_EQ(setting_layer(kSettingPrinterFile.n), kLayerStation);
  EXPECT_EQ(startup_state().printer.name, "/Laser in room 4");
  EXPECT_EQ(startup_state().printer.copies, 2);
  EXPECT_EQ(printer_destination_text(startup_state().printer.type), "PRN:");
  // A word that names no layer changes nothing.
  EXPECT_EQ(run_module(kModulePinstall, "NOWHERE DEFAULT"), 1);
  EXPECT_EQ(setting_text_view(kSettingPrinterFile), "LASER");
}

TEST_F(Pinstall, NamesThatAreNoPrinterFilesAreRefused) {
  for (const char* bad : {"../ZQ0", "/tmp/X", "TOOLONGNAME", "A.B", "C:X"}) {
    SCOPED_TRACE(bad);
    press({kKeyEnter});
    EXPECT_FALSE(printer_install(kLayerStation, bad));
    EXPECT_NE(setting_text_view(kSettingPrinterFile), bad);
    EXPECT_FALSE(printer_edit(bad));
  }
  EXPECT_TRUE(said("is no printer name"));
  EXPECT_TRUE(printer_name_good("LASER_2"));
}

TEST_F(Pinstall, ANewDefinitionIsSavedWithThePrinterInUseAndLoadsBack) {
  type("Office printer");
  press({kKeyAccept});
  ASSERT_TRUE(printer_edit("OFFICE"));
  EXPECT_TRUE(said("Printer          OFFICE")) << (scripted().screens.empty() ? "" : scripted().screens[0]);
  std::string bytes;
  ASSERT_TRUE(read_whole_file(dir.path() + "OFFICE.PRF", bytes));
  EXPECT_EQ(bytes.size(), 20u * 128);
  EXPECT_EQ(record("OFFICE.PRF", 1), text_record("Office printer"));
  EXPECT_EQ(record("OFFICE.PRF", 2), text_record("DEFAULT"));
  EXPECT_EQ(record("OFFICE.PRF", 8), text_record("0")) << "a new definition's queue";
  EXPECT_EQ(record("OFFICE.PRF", 10), number_record(1)) << "copies";
  const PrinterTable before = startup_state().printer;
  EXPECT_EQ(record("OFFICE.PRF", 3), number_record(before.type));
  ASSERT_TRUE(printer_setting_set(kLayerUser, "OFFICE"));
  const PrinterTable& p = startup_state().printer;
  EXPECT_EQ(p.name, "DEFAULT/Office printer");
  EXPECT_EQ(p.type, before.type);
  EXPECT_EQ(p.copies, 1);
  EXPECT_EQ(p.queue, "0");
  EXPECT_EQ(p.page_length, before.page_length);
}

TEST_F(Pinstall, AnEditedDefinitionKeepsItsFieldsAndCopiesBelowOneBecomeOne) {
  definition("OLD", "Old matrix printer", 4, 1, 0);
  press({kKeyAccept});
  ASSERT_TRUE(printer_edit("OLD"));
  EXPECT_EQ(record("OLD.PRF", 1), text_record("Old matrix printer"));
  EXPECT_EQ(record("OLD.PRF", 3), number_record(4));
  EXPECT_EQ(record("OLD.PRF", 6), number_record(1));
  EXPECT_EQ(record("OLD.PRF", 10), number_record(1));
  EXPECT_EQ(record("OLD.PRF", 13), number_record(96));
  // Cancel, Esc read as it is, or the end of the keys leaves without
  // writing: the panel never waits for keys that will not come.
  for (std::initializer_list<int> keys : {std::initializer_list<int>{kKeyCancel}, {kKeyEsc}, {}}) {
    definition("OLD", "Old matrix printer", 4, 1, 0);
    press(keys);
    EXPECT_FALSE(printer_edit("OLD"));
    EXPECT_EQ(record("OLD.PRF", 10), number_record(0));
    EXPECT_TRUE(scripted().keys.empty());
  }
}

TEST_F(Pinstall, TheListShowsEachDefinitionWhereItPrintsAndTakesTheOneChosen) {
  definition("AAA", "First", 2, 0, 1);
  definition("BBB", "Second", 2, 2, 1);
  press({kKeyEnter});
  EXPECT_EQ(printer_choose("BBB", kPrinterDefinitions), "BBB") << "the current printer is preselected";
  EXPECT_TRUE(said("PRN:"));
  EXPECT_TRUE(said("LPT2:"));
  EXPECT_TRUE(said("Second"));
  press({kKeyEsc});
  EXPECT_EQ(printer_choose("BBB", kPrinterDefinitions), "");
  // From the module without a name: the list, and the one chosen is taken.
  press({kKeyLineStart, kKeyEnter});
  EXPECT_EQ(run_module(kModulePinstall, "JOB"), 1);
  EXPECT_EQ(setting_text_view(kSettingPrinterFile), "AAA");
  EXPECT_EQ(setting_layer(kSettingPrinterFile.n), kLayerJob);
}

TEST_F(Pinstall, ThePrinterDialogChoosesAnotherPrinterForTheUser) {
  definition("AAA", "First", 2, 0, 1);
  definition("BBB", "Second", 2, 2, 1);
  press({kKeyAccept});               // choose another
  press({kKeyLineStart, kKeyDown, kKeyEnter});  // the list: BBB, below AAA
  press({kKeyCancel});               // the dialog again: left
  PrinterSelect();
  EXPECT_EQ(setting_text_view(kSettingPrinterFile), "BBB");
  EXPECT_EQ(setting_layer(kSettingPrinterFile.n), kLayerUser);
  EXPECT_TRUE(said("Choose another"));
  EXPECT_TRUE(scripted().keys.empty());
  // Without keys the dialog is left at once.
  PrinterSelect();
  EXPECT_EQ(setting_text_view(kSettingPrinterFile), "BBB");
}

TEST_F(Pinstall, TheEmptyLastLineMakesANewPrinter) {
  definition("AAA", "First", 2, 0, 1);
  press({kKeyLineEnd, kKeyEnter});   // the empty line
  press({kKeyLineEnd});
  for (int i = 0; i < 8; ++i) press({kKeyBs});
  type("NEWONE");
  press({kKeyAccept});               // the name
  type("Made from the list");
  press({kKeyAccept});               // the definition saved
  EXPECT_EQ(printer_choose("AAA", kPrinterDefinitions), "NEWONE");
  EXPECT_EQ(record("NEWONE.PRF", 1), text_record("Made from the list"));
}

}  // namespace
}  // namespace zq
