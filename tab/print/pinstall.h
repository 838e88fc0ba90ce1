// PINSTALL: the printer of a settings layer chosen, and printer
// definitions (.PRF) created and edited (shell/core/printer.cpp gives the
// records of the printer files and reads them into the printer record).
#pragma once

#include <string>
#include <string_view>

#include "shell/core/modules.h"

namespace zq {

// The module: the first argument word (a line of message 73) chooses the
// settings layer (user, station, installation, job); the next word, when
// there is one, is the printer's name, else the printer is chosen from the
// list of printer definitions.
int PINSTALL(ModuleCall& call);

// Chooses (or, with a name, takes) the printer of a settings layer: its
// setting 20 is set and the printer record loaded again. False when no
// printer was taken (the list left, or a name that is no printer name).
bool printer_install(int layer, std::string_view name);
// Sets setting 20 of the layer to the name and reloads the printer.
bool printer_setting_set(int layer, std::string_view name);

// The list of printer definitions (kind 1) or of printer descriptions
// (kind 0) with the current name preselected: the name chosen, empty when
// none is. The empty last entry asks for a new name: for a definition it is
// edited and taken once saved.
enum PrinterListKind : int { kPrinterDescriptions = 0, kPrinterDefinitions = 1 };
std::string printer_choose(std::string_view current, int kind);

// The printer dialog that printing shows first when setting flag 61 is on:
// the printer in use and where it prints; choosing another offers the list
// of printer definitions for the user's settings, until the dialog is left.
void PrinterSelect();

// The definition panel for the printer definition of that name: true when
// it was saved.
bool printer_edit(const std::string& name);

// A printer file's name: 1 to 8 letters, digits, '_', '-' or '$'. The name
// becomes a file name of the configuration directory, so nothing else is
// taken.
bool printer_name_good(std::string_view name);

}  // namespace zq
