// Every panel that code shows by message number, with the kinds of the
// variables its caller passes (s text, i 16-bit, l 32-bit, f real). A caller
// shows its panel through its entry here: prompt(flags, kPanel..., {...}).
// A test checks each entry against the message sources, so a text and its
// caller cannot drift apart unseen.
#pragma once

#include <span>

#include "shell/panels/panel.h"

namespace zq {

// The panels of the panels themselves.
inline constexpr PanelCall kPanelFindField{27, "s", "find-field command"};
inline constexpr PanelCall kPanelSearchNotice{87, "", "list box type-ahead"};

// ABOUT: the build, the platform and the installation; the file server;
// the closing prompt.
inline constexpr PanelCall kPanelAbout{930, "sssiil", "ABOUT"};
inline constexpr PanelCall kPanelAboutServer{939, "iis", "ABOUT"};
inline constexpr PanelCall kPanelAboutClose{940, "", "ABOUT"};

// The shell: reports before a module runs and the key prompt under them; the
// settings store; the chooser's questions and reports; the dispatcher.
inline constexpr PanelCall kPanelPressKey{29, "", "module prerequisites"};
inline constexpr PanelCall kPanelFileMissing{1136, "s", "module prerequisites"};
inline constexpr PanelCall kPanelTableSpecEmpty{1112, "", "module prerequisites"};
inline constexpr PanelCall kPanelQuestionnaireEmpty{1138, "", "module prerequisites"};
inline constexpr PanelCall kPanelQuestionnaireVersion{1164, "", "module prerequisites"};
inline constexpr PanelCall kPanelQuestionnaireNotCompiled{1165, "", "module prerequisites"};
inline constexpr PanelCall kPanelLoadingLayer{71, "s", "settings reload"};
inline constexpr PanelCall kPanelNotTextSetting{235, "is", "settings store"};
inline constexpr PanelCall kPanelNotNumberSetting{236, "il", "settings store"};
inline constexpr PanelCall kPanelNotFlagSetting{237, "ii", "settings store"};
inline constexpr PanelCall kPanelNotSettingsFile{3701, "s", "settings store"};
inline constexpr PanelCall kPanelTextCut{3702, "i", "job names"};
inline constexpr PanelCall kPanelPrinterFileEmpty{935, "s", "printer table"};
inline constexpr PanelCall kPanelParameter{134, "ss", "chooser"};
inline constexpr PanelCall kPanelUnevenRange{208, "s", "chooser"};
inline constexpr PanelCall kPanelMenuTooLong{1139, "s", "menu file"};
inline constexpr PanelCall kPanelCaretLoop{3703, "s", "chooser"};
inline constexpr PanelCall kPanelNoMacros{3704, "", "chooser"};
inline constexpr PanelCall kPanelAskModule{3705, "s", "chooser"};
inline constexpr PanelCall kPanelNoCommandFile{3706, "s", "chooser"};
inline constexpr PanelCall kPanelModuleRefused{279, "s", "dispatcher"};
inline constexpr PanelCall kPanelNotAvailable{3700, "s", "dispatcher"};

// The screen behind the menus: the build and the menus, the status box (no
// table specification, a sample specification, a table specification) and
// the bottom box.
inline constexpr PanelCall kPanelMainScreen{982, "ss", "menu screen"};
inline constexpr PanelCall kPanelNoTableSpec{1045, "", "menu screen"};
inline constexpr PanelCall kPanelSampleSpec{1046, "", "menu screen"};
inline constexpr PanelCall kPanelTableSpec{981, "ss", "menu screen"};
inline constexpr PanelCall kPanelBottomBox{983, "siss", "menu screen"};

// JOB: the job list and its keys, a full list, a job name, a new job and a
// job whose names change, names cut, printing; the table-specification
// picker, a new table specification, its letter, replacing one; no job.
inline constexpr PanelCall kPanelJobs{908, "", "JOB"};
inline constexpr PanelCall kPanelJobKeys{1141, "", "JOB"};
inline constexpr PanelCall kPanelJobListFull{221, "i", "JOB"};
inline constexpr PanelCall kPanelJobName{960, "s", "JOB"};
inline constexpr PanelCall kPanelBadJobName{234, "s", "JOB"};
inline constexpr PanelCall kPanelNewJob{961, "sss", "JOB"};
inline constexpr PanelCall kPanelChangeJob{962, "sss", "JOB"};
inline constexpr PanelCall kPanelNamesCut{3709, "ii", "JOB"};
inline constexpr PanelCall kPanelNoPrinting{3707, "", "JOB"};
inline constexpr PanelCall kPanelTableSpecs{980, "s", "table-specification picker"};
inline constexpr PanelCall kPanelNewTableSpec{979, "ss", "table-specification picker"};
inline constexpr PanelCall kPanelBadSpecLetter{1133, "s", "table-specification picker"};
inline constexpr PanelCall kPanelReplaceSpec{1134, "sss", "table-specification picker"};
inline constexpr PanelCall kPanelNoJob{3708, "", "table-specification picker"};

// The run time's screens: the notice of a record-lock wait and the alert
// when it fails; a file record locked by another station; a record far
// beyond the end of its file; a failed rename; the break-off question; the
// print destinations' messages and the spool file's name.
inline constexpr PanelCall kPanelLockNotice{229, "sssi", "record locks"};
inline constexpr PanelCall kPanelLockFailure{212, "sss", "record locks"};
inline constexpr PanelCall kPanelRecordLocked{280, "ssli", "file channels"};
inline constexpr PanelCall kPanelRecordFarOut{285, "sls", "file channels"};
inline constexpr PanelCall kPanelRenameFailed{201, "ss", "paths"};
inline constexpr PanelCall kPanelBreakOff{42, "", "console"};
inline constexpr PanelCall kPanelServerNotAttached{238, "ss", "print destinations"};
inline constexpr PanelCall kPanelNoSuchQueue{239, "ss", "print destinations"};
inline constexpr PanelCall kPanelCaptureRefused{240, "ss", "print destinations"};
inline constexpr PanelCall kPanelCaptureFailed{241, "ss", "print destinations"};
inline constexpr PanelCall kPanelSpoolKept{3750, "ss", "print destinations"};
inline constexpr PanelCall kPanelSpoolName{102, "s", "print destinations"};

// The journal's entries: no local server in the program.
inline constexpr PanelCall kPanelNoLocalServer{3760, "", "local server"};
// The sample files: the record layer's faults (the file's name and four
// values), the trace stack after a fault, the lock table, a lock left at a
// file's close, and the question before a file of another version is taken.
inline constexpr PanelCall kPanelSmsChainLoop{2102, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsNoAllocation{2103, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsReadType{2108, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsWriteType{2109, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsBadLink{2111, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsBadList{2112, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsUnlockNotHeld{2114, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsLockTwice{2115, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsFreeType{2130, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsSections{2161, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsHeader{2162, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsFreeList{2163, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsVersion{2164, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsSectionNumber{2165, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsKind{2166, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsShortRecord{2167, "sllll", "sample record layer"};
inline constexpr PanelCall kPanelSmsConvert{2170, "s", "sample record layer"};
inline constexpr PanelCall kPanelSmsTraceStack{2201, "s", "sample record layer"};
inline constexpr PanelCall kPanelSmsLockLeft{2805, "l", "sample record layer"};
inline constexpr PanelCall kPanelSmsLockTable{2806, "ii", "sample record layer"};

// The case data file and the filter language.
inline constexpr PanelCall kPanelDataFileInUse{100, "s", "case data file"};
inline constexpr PanelCall kPanelDataAccessRefused{101, "s", "case data file"};
inline constexpr PanelCall kPanelDataBeingChanged{125, "s", "case data file"};
inline constexpr PanelCall kPanelDataLength{124, "s", "case data file"};
inline constexpr PanelCall kPanelChainShort{224, "l", "case data file"};
inline constexpr PanelCall kPanelChainKind{225, "ll", "case data file"};
inline constexpr PanelCall kPanelCaseMismatch{226, "illl", "case data file"};
inline constexpr PanelCall kPanelRewriteMode{227, "l", "case data file"};
inline constexpr PanelCall kPanelRewriteRefused{228, "l", "case data file"};
inline constexpr PanelCall kPanelRecordLength{230, "ii", "case data file"};
inline constexpr PanelCall kPanelCaseMissing{232, "l", "case data file"};
inline constexpr PanelCall kPanelNoCases{233, "s", "case data file"};
inline constexpr PanelCall kPanelChainBackLink{245, "ll", "case data file"};
inline constexpr PanelCall kPanelChainBroken{247, "l", "case data file"};
inline constexpr PanelCall kPanelCaseOutOfReach{3762, "ls", "case data file"};
inline constexpr PanelCall kPanelChainLoop{3763, "ll", "case data file"};
inline constexpr PanelCall kPanelIndexBad{3764, "sll", "case data file"};
inline constexpr PanelCall kPanelFilterOpsCollide{3761, "is", "filter language"};

// All of them, for the check.
std::span<const PanelCall* const> panel_calls();

}  // namespace zq
