// The panel catalogue: every panel that code shows by message number, with
// the kinds of the variables its caller passes (s text, i 16-bit, l 32-bit,
// f real, * any) and who shows it, written once in the list below. A caller
// shows its panel through its name: prompt(flags, kPanel<Name>, {...}).
// tests/shell/panel_check_test.cpp checks each line against the message
// sources (data/messages), so a text and its caller cannot drift apart
// unseen.
//
// To add a panel (any subsystem): write its text in the subsystem's file of
// data/messages, then one line P(Name, message, "kinds", "caller") in the
// subsystem's group below (a new subsystem starts its own group with a
// comment), and show it as kPanel<Name>. A message that a caller hands to a
// lower layer by number (a file test's notice, a print destination's
// message) is declared here all the same, with the kinds that layer passes.
#pragma once

#include <span>

#include "shell/panels/panel.h"

namespace zq {

// clang-format off
#define ZQ_PANEL_CALLS(P) \
  /* EXPORT: the dialogs of its kinds, a question list, filter or name */ \
  /* refused, the files written or not, the cases passed over. */ \
  P(ExportForm, 954, "ssssssssssss", "EXPORT") \
  P(ExportTextForm, 922, "ssssssssss", "EXPORT") \
  P(ExportBadRange, 1107, "s", "EXPORT") \
  P(ExportBadFilter, 1108, "s", "EXPORT") \
  P(ExportProgress, 984, "l", "EXPORT") \
  P(ExportDone, 7100, "ls", "EXPORT") \
  P(ExportBadName, 7101, "s", "EXPORT") \
  P(ExportBadList, 7102, "s", "EXPORT") \
  P(ExportCannotWrite, 7103, "ss", "EXPORT") \
  P(ExportStopped, 7104, "s", "EXPORT") \
  P(ExportPassedOver, 7105, "ll", "EXPORT") \
  P(ExportNoKind, 7106, "s", "EXPORT") \
  P(ExportNoMode, 5451, "s", "EXPORT") \
  P(ExportModeNotForKind, 7137, "ss", "EXPORT") \
  P(ExportModeNoTables, 7138, "s", "EXPORT") \
  P(ExportBadRecode, 7139, "sl", "EXPORT") \
  P(ExportRecodeUnreadable, 7140, "ss", "EXPORT") \
  P(ExportLettersWithMode, 1098, "s", "EXPORT") \
  P(ExportNoQuestionnaire, 7108, "s", "EXPORT") \
  P(ExportCardForm, 976, "sssssssssssss", "EXPORT") \
  P(ExportSasForm, 996, "ssssssssssss", "EXPORT") \
  P(ExportOverflow, 7130, "ls", "EXPORT") \
  P(ExportCommandForm, 923, "sssssssssss", "EXPORT") \
  P(ExportAxesForm, 955, "ssssssssssssssssssssssss", "EXPORT") \
  P(ExportBinaryForm, 956, "sssssssssssssss", "EXPORT") \
  P(ExportDictionaryForm, 959, "ssssssssssss", "EXPORT") \
  P(ExportDefinitionForm, 968, "sssssssssssssss", "EXPORT") \
  P(ExportEditForm, 1193, "ssssssssssssssss", "EXPORT") \
  P(ExportCardsTooMany, 7132, "li", "EXPORT") \
  P(ExportTooWide, 7133, "l", "EXPORT") \
  P(ExportTablesFailed, 7136, "s", "EXPORT") \
  P(ExportManyEntries, 1111, "l", "EXPORT") \
  P(ExportJobListName, 1169, "s", "EXPORT") \
  /* EXTRACT: its dialog, progress and end; no data file, the counter at */ \
  /* its end, cases passed over or changed, a bad extraction number. */ \
  P(ExtractDialog, 1170, "ssss", "EXTRACT") \
  P(ExtractProgress, 1171, "l", "EXTRACT") \
  P(ExtractDone, 1173, "lss", "EXTRACT") \
  P(ExtractNoData, 7109, "s", "EXTRACT") \
  P(ExtractCounterEnd, 7110, "s", "EXTRACT") \
  P(ExtractPassedOver, 7111, "ll", "EXTRACT") \
  P(ExtractBadNumber, 7112, "s", "EXTRACT") \
  /* Field transfer (REVAVAR, RADEVOR): the dialog, progress, the faults */ \
  /* of the files taken in, cases kept aside, command lines not obeyed. */ \
  P(TransferDialog, 1084, "sssss", "REVAVAR") \
  P(TransferCase, 1085, "ll", "REVAVAR") \
  P(TransferFile, 1088, "ss", "REVAVAR") \
  P(TransferRenamed, 1189, "ss", "REVAVAR") \
  P(TransferUnclosed, 1163, "ll", "REVAVAR") \
  P(TransferUnreadable, 1096, "l", "REVAVAR") \
  P(TransferIndexEnds, 1097, "s", "REVAVAR") \
  P(TransferQinUnreadable, 1089, "s", "REVAVAR") \
  P(TransferQinMissing, 1090, "sl", "REVAVAR") \
  P(TransferQinDamaged, 1091, "l", "REVAVAR") \
  P(TransferQinTooMany, 1092, "l", "REVAVAR") \
  P(TransferQinOther, 1093, "l", "REVAVAR") \
  P(TransferNoPlus, 1187, "sl", "REVAVAR") \
  P(TransferCutCase, 1180, "sl", "REVAVAR") \
  P(TransferSample, 1188, "l", "REVAVAR") \
  P(TransferBeyond, 7141, "ll", "REVAVAR") \
  P(TransferKeptAside, 7142, "lls", "REVAVAR") \
  P(TransferNotRenamed, 7143, "s", "REVAVAR") \
  P(TransferBadPattern, 7144, "s", "REVAVAR") \
  P(TransferOutside, 7145, "s", "REVAVAR") \
  P(TransferRenameTaken, 7146, "ss", "REVAVAR") \
  P(TransferDone, 7147, "lllll", "REVAVAR") \
  P(TransferCommandRefused, 7148, "sls", "REVAVAR") \
  P(TransferSampleUnreadable, 7150, "s", "REVAVAR") \
  P(TransferJournalUnreadable, 7151, "s", "REVAVAR") \
  /* CAPIGET: the job collected, a collection file there already, a job */ \
  /* whose questionnaire cannot be used, the target, no active job. */ \
  P(CollectJob, 1175, "s", "CAPIGET") \
  P(CollectFileThere, 7152, "ss", "CAPIGET") \
  P(CollectNoQuestionnaire, 7153, "s", "CAPIGET") \
  P(CollectDone, 7154, "sllll", "CAPIGET") \
  P(CollectBadTarget, 7155, "s", "CAPIGET") \
  P(CollectNoJobs, 7156, "", "CAPIGET") \
  /* IMPORT: the dialogs of its modes, progress and end; the input's */ \
  /* faults; cases out of range, not found, kept aside, not written. */ \
  P(ImportDialog, 901, "ssss", "IMPORT") \
  P(ImportUpdateDialog, 905, "ss", "IMPORT") \
  P(ImportKeyDialog, 902, "ssss", "IMPORT") \
  P(ImportProgress, 985, "l", "IMPORT") \
  P(ImportNoPlus, 1106, "sl", "IMPORT") \
  P(ImportOutOfRange, 1123, "ll", "IMPORT") \
  P(ImportNotFound, 1135, "l", "IMPORT") \
  P(ImportDuplicateKey, 1113, "sl", "IMPORT") \
  P(ImportNoFile, 7120, "s", "IMPORT") \
  P(ImportCutCase, 7121, "sl", "IMPORT") \
  P(ImportKeptAside, 7122, "ls", "IMPORT") \
  P(ImportDone, 7123, "lls", "IMPORT") \
  P(ImportBadList, 7124, "ss", "IMPORT") \
  P(ImportNoMode, 7125, "s", "IMPORT") \
  P(ImportNoFormat, 7126, "s", "IMPORT") \
  P(ImportCardsDialog, 951, "ssssssss", "IMPORT") \
  P(ImportCardsUpdateDialog, 953, "sssssss", "IMPORT") \
  P(ImportDefinedDialog, 3440, "sssssss", "IMPORT") \
  P(ImportDefinedUpdateDialog, 3441, "ssssss", "IMPORT") \
  P(ImportNoDefinition, 2593, "s", "IMPORT") \
  P(ImportTooManyFields, 7134, "sll", "IMPORT") \
  P(ImportUnclosed, 7127, "sl", "IMPORT") \
  P(ImportWriteFailed, 7128, "l", "IMPORT") \
  P(ImportNoKey, 7129, "ls", "IMPORT") \
  /* The panels of the panels themselves. */ \
  P(FindField, 27, "s", "find-field command") \
  P(SearchNotice, 87, "", "list box type-ahead") \
  /* A typed value its field does not take: a number, a date. */ \
  P(NumberRefused, 7653, "sss", "number fields") \
  P(DateRefused, 7654, "ss", "date fields") \
  P(TextTooLong, 5454, "ss", "text fields") \
  P(ListAnswerNone, 7672, "ss", "lists without a terminal") \
  /* A word the station server did not accept, to correct; the file */ \
  /* selection's pattern, its list heading and no file matching; the date */ \
  /* picker's month and year. */ \
  P(WordCorrect, 26, "s", "panel words") \
  P(StationStringsUnsaved, 3772, "ss", "panel words") \
  P(DirectoryUnreadable, 3771, "s", "file selection") \
  P(FilePattern, 1, "s", "file selection") \
  P(FileHeading, 2, "", "file selection") \
  P(NoFileMatches, 204, "s", "file selection") \
  P(MonthHeading, 1964, "si", "date picker") \
  /* ABOUT: the build, the platform and the installation; the closing prompt. */ \
  P(About, 930, "sssssl", "ABOUT") \
  P(AboutClose, 940, "", "ABOUT") \
  /* ABOUT FORMS: what the demo form gave back; without a screen, no form. */ \
  P(DemoSummary, 3796, "sssssssssssssssssssssssss", "ABOUT FORMS") \
  P(DemoNeedsScreen, 3797, "", "ABOUT FORMS") \
  /* The shell: reports before a module runs and the key prompt under them; the */ \
  /* settings store; the chooser's questions and reports; the dispatcher. */ \
  P(PressKey, 29, "", "module prerequisites") \
  P(FileMissing, 1136, "s", "module prerequisites") \
  P(TableSpecEmpty, 1112, "", "module prerequisites") \
  P(QuestionnaireEmpty, 1138, "s", "module prerequisites") \
  P(QuestionnaireVersion, 1164, "s", "module prerequisites") \
  P(QuestionnaireNotCompiled, 1165, "s", "module prerequisites") \
  P(QuestionnaireVersionMissing, 1166, "s", "module prerequisites") \
  P(LoadingLayer, 71, "s", "settings reload") \
  P(NotTextSetting, 235, "is", "settings store") \
  P(NotNumberSetting, 236, "il", "settings store") \
  P(NotFlagSetting, 237, "ii", "settings store") \
  P(NotSettingsFile, 3701, "s", "settings store") \
  P(TextCut, 3702, "i", "job names") \
  P(PrinterFileEmpty, 935, "s", "printer table") \
  P(Parameter, 134, "ss", "chooser") \
  P(UnevenRange, 208, "s", "chooser") \
  P(MenuTooLong, 1139, "s", "menu file") \
  P(MenuUnreadable, 3714, "ss", "menu file") \
  P(MenuWithoutItems, 3715, "s", "menu file") \
  P(NoMenuNamed, 3716, "", "menu file") \
  P(CaretLoop, 3703, "s", "chooser") \
  P(NoMacros, 3704, "", "chooser") \
  P(AskModule, 3705, "s", "chooser") \
  P(NoCommandFile, 3706, "s", "chooser") \
  P(InputEnded, 3711, "", "chooser") \
  P(NoSuchModule, 3712, "s", "chooser") \
  P(CommandFileStopped, 3713, "s", "chooser") \
  P(ModuleRefused, 279, "s", "dispatcher") \
  P(KeymapRefused, 3730, "ss", "key maps") \
  /* KEYS: the name and what to do, a source error, a source not there, a */ \
  /* map not written, a map compiled. */ \
  P(KeymapAsk, 320, "s", "KEYS") \
  P(KeymapAction, 5350, "s", "KEYS without a screen") \
  P(KeymapError, 3737, "sis", "KEYS") \
  P(KeymapMoreErrors, 3741, "i", "KEYS") \
  P(KeymapSourceMissing, 507, "s", "KEYS") \
  P(KeymapNotWritten, 3738, "ss", "KEYS") \
  P(KeymapCompiled, 3739, "", "KEYS") \
  P(KeymapLoaded, 7666, "s", "KEYS") \
  P(KeymapBadName, 7671, "s", "KEYS") \
  P(Leave, 45, "", "menu, leave hot key") \
  /* The hot keys: the outside shell refused, a screen dump not written, */ \
  /* the stopwatch running and standing. */ \
  P(OutsideShellRefused, 3733, "", "outside-shell hot key") \
  P(ScreenDumpFailed, 3734, "ss", "screen-dump hot key") \
  P(StopwatchRunning, 2055, "l", "stopwatch hot key") \
  P(StopwatchStart, 2056, "", "stopwatch hot key") \
  P(MessageComposeKeys, 7651, "", "message hot key") \
  P(ScreenDumpWritten, 7652, "s", "screen-dump hot key") \
  /* The help viewer: the keys of a topic and of the topic index, another */ \
  /* document's name, a search text, a topic not there, a document that */ \
  /* cannot be used. */ \
  P(HelpKeys, 17, "", "help viewer") \
  P(HelpIndexKeys, 16, "", "help viewer") \
  P(HelpFile, 19, "s", "help viewer") \
  P(HelpSearch, 34, "s", "help viewer") \
  P(HelpNotFound, 7683, "s", "help viewer") \
  P(HelpTopicMissing, 217, "ss", "help viewer") \
  P(HelpUnusable, 3735, "ss", "help viewer") \
  /* Keystroke files: the letter of a file to record into or replay, a */ \
  /* file's name, a file that cannot be replayed. */ \
  P(RecordLetter, 47, "", "record key") \
  P(ReplayLetter, 48, "", "replay key") \
  P(MacroName, 49, "s", "record and replay keys") \
  P(KeystrokeFileUnusable, 3736, "ss", "replay keys") \
  P(RecordingStarts, 7668, "s", "record keys") \
  P(RecordingEnds, 7669, "s", "record keys") \
  P(RecordingLost, 7670, "s", "record keys") \
  /* MACRO: the keystroke file's name, what to do with it, its text */ \
  /* written, a file not turned into text, a text there already, a new */ \
  /* name whose text is there, no text, a text's errors, the keys compiled, */ \
  /* a file not written, a name that is no keystroke file's. */ \
  P(MacroScriptName, 331, "s", "MACRO") \
  P(MacroUnreadable, 3852, "ss", "MACRO") \
  P(MacroTextError, 3856, "sis", "MACRO") \
  P(MacroMoreErrors, 3857, "i", "MACRO") \
  P(MacroCompiled, 3858, "s", "MACRO") \
  P(MacroCompileProgress, 326, "l", "MACRO") \
  P(MacroEditAgain, 501, "", "MACRO") \
  P(MacroUnchanged, 7450, "s", "MACRO") \
  P(MacroNotWritten, 3859, "ss", "MACRO") \
  P(MacroBadName, 3861, "s", "MACRO") \
  /* CONTMENU: the file and menu over the choices, a choice that set */ \
  /* something, a menu without lines, a file not read, a name that is no */ \
  /* file name, menus too deep, a menu too long, a value asked for. */ \
  P(CfmHeading, 948, "ss", "CONTMENU") \
  P(CfmDone, 949, "", "CONTMENU") \
  P(CfmMenuEmpty, 1117, "ss", "CONTMENU") \
  P(CfmMissing, 3745, "s", "CONTMENU") \
  P(CfmBadName, 3744, "s", "CONTMENU") \
  P(CfmTooDeep, 3743, "s", "CONTMENU") \
  P(CfmTooLong, 3742, "s", "CONTMENU") \
  P(CfmValue, 3748, "ss", "CONTMENU") \
  P(CfmValueRefused, 5453, "sis", "CONTMENU") \
  /* ZQREF: the station, user and job whose settings file is edited; a */ \
  /* station number or a name that names no settings file. */ \
  P(ZqrefStation, 327, "s", "ZQREF") \
  P(ZqrefUser, 328, "s", "ZQREF") \
  P(ZqrefJob, 329, "s", "ZQREF") \
  P(ZqrefBadStation, 6090, "s", "ZQREF") \
  P(ZqrefBadName, 6091, "s", "ZQREF") \
  /* WINSET: its words; a file unreadable, wrong as a whole, a wrong line, a */ \
  /* section not there; saving, a file changed meanwhile, written, not */ \
  /* written; the window editor's texts; the entry editor's texts. */ \
  P(WinsetUsage, 3960, "", "WINSET") \
  P(WinsetUnreadable, 3961, "ss", "WINSET") \
  P(WinsetBadFile, 3962, "ss", "WINSET") \
  P(WinsetBadLine, 3963, "sis", "WINSET") \
  P(WinsetNoSection, 3964, "sii", "WINSET") \
  P(WinsetSave, 2416, "", "WINSET") \
  P(WinsetChanged, 3965, "s", "WINSET") \
  P(WinsetWritten, 3966, "s", "WINSET") \
  P(WinsetNotWritten, 3967, "ss", "WINSET") \
  P(WinsetInside, 1959, "", "WINSET window") \
  P(WinsetBrowse, 2761, "", "WINSET window") \
  P(WinsetMove, 2762, "", "WINSET window") \
  P(WinsetGrow, 2763, "", "WINSET window") \
  P(WinsetShrink, 2764, "", "WINSET window") \
  P(WinsetKeys, 86, "", "WINSET window") \
  P(WinsetMode, 2765, "", "WINSET window") \
  P(WinsetLayout, 2767, "sii", "WINSET window") \
  P(WinsetWidthRefused, 7655, "ss", "WINSET window") \
  P(WinsetNeedsScreen, 3968, "", "WINSET window") \
  P(WinsetEntries, 2427, "ss", "WINSET entries") \
  P(WinsetEntry, 2429, "sss", "WINSET entries") \
  P(WinsetEntryRefused, 2430, "si", "WINSET entries") \
  P(WinsetDelete, 2428, "s", "WINSET entries") \
  P(WinsetLastEntry, 3969, "", "WINSET entries") \
  P(WinsetFull, 284, "i", "WINSET entries") \
  /* DTYPE: the question of the data source. */ \
  P(DataSourceAsk, 931, "", "DTYPE") \
  P(MenuHint, 3731, "", "menu screen") \
  P(MenuHintMore, 3732, "", "menu screen") \
  P(ModuleHint, 5450, "", "dispatcher") \
  P(InterviewHint, 7552, "", "interview") \
  P(NotAvailable, 3700, "s", "dispatcher") \
  /* The screen behind the menus: the build and the menus, the status box (no */ \
  /* table specification, a sample specification, a table specification) and */ \
  /* the bottom box. */ \
  P(MainScreen, 982, "ss", "menu screen") \
  P(NoTableSpec, 1045, "", "menu screen") \
  P(SampleSpec, 1046, "", "menu screen") \
  P(TableSpec, 981, "ss", "menu screen") \
  P(BottomBox, 983, "silss", "menu screen") \
  /* JOB: the job list and its keys, a full list, a job name, a new job and a */ \
  /* job whose names change, names cut, printing; the table-specification */ \
  /* picker, a new table specification, its letter, replacing one; no job. */ \
  P(Jobs, 908, "", "JOB") \
  P(JobKeys, 1141, "", "JOB") \
  P(JobListFull, 221, "i", "JOB") \
  P(JobName, 960, "s", "JOB") \
  P(BadJobName, 234, "s", "JOB") \
  P(NewJob, 961, "sss", "JOB") \
  P(ChangeJob, 962, "sss", "JOB") \
  P(NamesCut, 3709, "ii", "JOB") \
  P(JobDamaged, 3720, "s", "JOB") \
  P(JobMadeMeanwhile, 3721, "sss", "JOB") \
  P(NoPrinting, 3707, "", "JOB") \
  P(TableSpecs, 980, "s", "table-specification picker") \
  P(NewTableSpec, 979, "ss", "table-specification picker") \
  P(BadSpecLetter, 1133, "s", "table-specification picker") \
  P(ReplaceSpec, 1134, "sss", "table-specification picker") \
  P(NoJob, 3708, "", "table-specification picker") \
  P(JobGone, 5352, "ss", "chooser") \
  /* The run time's screens: the notice of a record-lock wait and the alert */ \
  /* when it fails; a file record locked by another station; a record far */ \
  /* beyond the end of its file; a failed rename; the break-off question; the */ \
  /* print destinations' messages and the spool file's name. */ \
  P(LockNotice, 229, "sssi", "record locks") \
  P(LockFailure, 212, "sss", "record locks") \
  P(RecordLocked, 280, "ssli", "file channels") \
  P(RecordFarOut, 285, "sls", "file channels") \
  P(RenameFailed, 201, "ss", "paths") \
  P(BreakOff, 42, "", "console") \
  P(ServerNotAttached, 238, "ss", "print destinations") \
  P(NoSuchQueue, 239, "ss", "print destinations") \
  P(CaptureRefused, 240, "ss", "print destinations") \
  P(CaptureFailed, 241, "ss", "print destinations") \
  P(SpoolKept, 3750, "ss", "print destinations") \
  P(SpoolName, 102, "s", "print destinations") \
  /* The journal's entries: no local server in the program. */ \
  P(NoLocalServer, 3760, "", "local server") \
  /* The sample files: the record layer's faults (the file's name and four */ \
  /* values), the trace stack after a fault, the lock table, a lock left at a */ \
  /* file's close, and the question before a file of another version is taken. */ \
  P(SmsChainLoop, 2102, "sllll", "sample record layer") \
  P(SmsNoAllocation, 2103, "sllll", "sample record layer") \
  P(SmsReadType, 2108, "sllll", "sample record layer") \
  P(SmsWriteType, 2109, "sllll", "sample record layer") \
  P(SmsBadLink, 2111, "sllll", "sample record layer") \
  P(SmsBadList, 2112, "sllll", "sample record layer") \
  P(SmsUnlockNotHeld, 2114, "sllll", "sample record layer") \
  P(SmsLockTwice, 2115, "sllll", "sample record layer") \
  P(SmsFreeType, 2130, "sllll", "sample record layer") \
  P(SmsSections, 2161, "sllll", "sample record layer") \
  P(SmsHeader, 2162, "sllll", "sample record layer") \
  P(SmsFreeList, 2163, "sllll", "sample record layer") \
  P(SmsVersion, 2164, "sllll", "sample record layer") \
  P(SmsSectionNumber, 2165, "sllll", "sample record layer") \
  P(SmsKind, 2166, "sllll", "sample record layer") \
  P(SmsShortRecord, 2167, "sllll", "sample record layer") \
  P(SmsConvert, 2170, "s", "sample record layer") \
  P(SmsTraceStack, 2201, "s", "sample record layer") \
  P(SmsLockLeft, 2805, "l", "sample record layer") \
  P(SmsLockTable, 2806, "ii", "sample record layer") \
  /* The quota cells: a cell's or a table's condition that does not parse */ \
  /* (the number, the text, the position); a table refused (its number, */ \
  /* its record, the reason); a chain record that is no cell (the file, */ \
  /* the record, its kind). */ \
  P(QuotaCellCondition, 2180, "lsl", "quota counting") \
  P(QuotaTableCondition, 2181, "lsl", "quota counting") \
  P(QuotaTableBad, 2182, "lls", "quota counting") \
  P(QuotaNotCell, 2184, "sll", "quota counting") \
  /* QUOTA: another station changing the quotas, the job busy, the mode */ \
  /* word, the listing's output (its end is FIX's pause), the snapshots' */ \
  /* lists and questions (a time), zeroing and deleting asked, a cell */ \
  /* released (its number), a snapshot file damaged (the file, */ \
  /* the record). */ \
  P(QuotaOtherStation, 2437, "", "QUOTA") \
  P(QuotaBusy, 2867, "", "QUOTA") \
  P(QuotaModeWord, 2438, "s", "QUOTA") \
  P(QuotaOutput, 2446, "s", "QUOTA") \
  P(QuotaSnapshots, 2450, "", "QUOTA") \
  P(QuotaSnapshotAsk, 2451, "s", "QUOTA") \
  P(QuotaSnapshotSecond, 2452, "", "QUOTA") \
  P(QuotaSnapshotSave, 2453, "", "QUOTA") \
  P(QuotaZeroAsk, 2454, "", "QUOTA") \
  P(QuotaZeroBusyAsk, 2874, "", "QUOTA") \
  P(QuotaDeleteAsk, 103, "", "QUOTA") \
  P(QuotaReleasing, 2829, "l", "QUOTA") \
  P(QuotaSnapshotBad, 6701, "sl", "QUOTA") \
  P(QuotaListHead, 2440, "", "QUOTA") \
  P(QuotaListBusyHead, 2439, "", "QUOTA") \
  P(QuotaCellDelete, 2441, "l", "QUOTA") \
  P(QuotaCellNew, 2689, "llsslllll", "QUOTA") \
  P(QuotaCellChange, 2690, "llsslllll", "QUOTA") \
  P(QuotaCellBusy, 2691, "llsslllll", "QUOTA") \
  P(QuotaConditionBad, 2445, "ls", "QUOTA") \
  P(QuotaConditionUnknown, 2871, "ls", "QUOTA") \
  P(QuotaTableParts, 2813, "ls", "QUOTA") \
  P(QuotaRecountAsk, 2857, "", "QUOTA") \
  P(QuotaGenerateHead, 2435, "", "QUOTA") \
  P(QuotaNoQuestions, 2692, "", "QUOTA") \
  P(QuotaNoQuestionnaire, 6805, "ss", "QUOTA") \
  P(QuotaTooManyCells, 6806, "l", "QUOTA") \
  P(QuotaGenerateAsk, 2693, "s", "QUOTA") \
  P(QuotaCopyJob, 2448, "s", "QUOTA") \
  P(QuotaCopyHead, 2449, "", "QUOTA") \
  P(QuotaWriting, 2828, "l", "QUOTA") \
  /* The time-zone table is damaged (the file, what is wrong). */ \
  P(TimeZoneDamaged, 5800, "ss", "time-zone table") \
  /* The sample server's notices: one line, its subject as text (SERVER). */ \
  /* STATS: the dialogs of the four reports, a choice that does not read, */ \
  /* the file of the fixed lines, a parameter of the operator statistics. */ \
  P(StatsListing, 2459, "ssssssssssss", "STATS") \
  P(StatsTimes, 2417, "sssssssss", "STATS") \
  P(StatsBadChoice, 6700, "s", "STATS") \
  P(StatsOperators, 2418, "sssssssssssss", "STATS") \
  P(StatsCalls, 2870, "ssssssssss", "STATS") \
  P(StatsFixedFile, 2463, "s", "STATS") \
  P(StatsParameter, 941, "ss", "STATS") \
  /* MONITOR: the station to watch, the watched station's help and its */ \
  /* refusals (the station's number), the screen file refused (its name, */ \
  /* why). */ \
  P(MonitorAsk, 965, "ss", "MONITOR") \
  P(MonitorHelp, 41, "", "MONITOR") \
  P(MonitorOtherTyping, 119, "", "MONITOR") \
  P(MonitorNoConsent, 5700, "i", "MONITOR") \
  P(MonitorFull, 5701, "i", "MONITOR") \
  P(MonitorBadStation, 5702, "i", "MONITOR") \
  P(MonitorNotRunning, 5703, "i", "MONITOR") \
  P(MonitorNoNetwork, 5704, "", "MONITOR") \
  P(MonitorFileBad, 5705, "ss", "screen sharing") \
  /* SUPER: the console's screen and status line, the job choice, the */ \
  /* station list, spreading, quota and the alert lists. */ \
  P(SuperWords, 95, "", "SUPER") \
  P(SuperHeading, 2603, "s", "SUPER") \
  P(SuperMoreBelow, 2604, "", "SUPER") \
  P(SuperMoreAbove, 2605, "", "SUPER") \
  P(SuperKeys, 2601, "", "SUPER") \
  P(SuperEndAsk, 2602, "", "SUPER") \
  P(SuperNoDisplayJob, 2815, "", "SUPER") \
  P(SuperNeedDisplayJob, 2816, "", "SUPER") \
  P(SuperNoWatched, 2616, "", "SUPER") \
  P(SuperScanning, 3132, "s", "SUPER") \
  P(SuperCategory1, 3133, "", "SUPER") \
  P(SuperCategory2, 3134, "", "SUPER") \
  P(SuperCategory3, 3135, "", "SUPER") \
  P(SuperCategory4, 3136, "", "SUPER") \
  P(SuperCategory5, 3137, "", "SUPER") \
  P(SuperOverflow, 3138, "", "SUPER") \
  P(SuperJobsHeading, 2625, "", "SUPER") \
  P(SuperNothing, 2501, "", "SUPER") \
  P(SuperJobRefused, 2669, "s", "SUPER") \
  P(SuperPickJob, 2822, "", "SUPER") \
  P(SuperStationsHeading, 2626, "s", "SUPER") \
  P(SuperStationModes, 2631, "", "SUPER") \
  P(SuperStationIdle, 2598, "", "SUPER") \
  P(SuperStationKeys, 5706, "", "SUPER") \
  P(SuperWatchedElsewhere, 2627, "i", "SUPER") \
  P(SuperReleaseAsk, 2629, "i", "SUPER") \
  P(SuperFlagClearAsk, 2630, "i", "SUPER") \
  P(SuperReleaseRefused, 5707, "i", "SUPER") \
  P(SuperWatchLock, 2731, "", "SUPER") \
  P(SuperWatchName, 2732, "", "SUPER") \
  P(SuperSpreadAsk, 2633, "s", "SUPER") \
  P(SuperSpreadDone, 2634, "l", "SUPER") \
  P(SuperRetimed, 2635, "lss", "SUPER") \
  P(SuperQuotaAsk, 2858, "ss", "SUPER") \
  P(SuperFreshHeading, 2623, "", "SUPER") \
  P(SuperQuotaAlertsHeading, 2624, "", "SUPER") \
  P(SuperListAsk, 2606, "sssssssss", "SUPER") \
  P(SuperListSubsample, 2608, "s", "SUPER") \
  P(SuperChangeAsk, 2609, "sssssssss", "SUPER") \
  P(SuperChangeSetTime, 2610, "ss", "SUPER") \
  P(SuperChangeWord, 2611, "s", "SUPER") \
  P(SuperChangeShift, 2612, "ss", "SUPER") \
  P(SuperChangeCounts, 2613, "ll", "SUPER") \
  P(SuperViewAsk, 2615, "ss", "SUPER") \
  P(SuperViewNumber, 2617, "s", "SUPER") \
  P(SuperViewNotInUse, 2618, "l", "SUPER") \
  P(SuperViewIndex, 2619, "ss", "SUPER") \
  P(SuperViewList, 2620, "sss", "SUPER") \
  P(SuperViewHeading, 2621, "s", "SUPER") \
  P(SuperViewNotTaken, 2622, "l", "SUPER") \
  P(SuperViewTimes, 2727, "ss", "SUPER") \
  P(SuperFoundCount, 2739, "l", "SUPER") \
  P(SuperDayAsk, 2636, "sss", "SUPER") \
  P(SuperDayHeading, 2845, "sss", "SUPER") \
  P(SuperAppointmentsAsk, 5708, "s", "SUPER") \
  P(SuperBadEntry, 5709, "s", "SUPER") \
  P(SuperAppointmentsHeading, 1854, "ss", "SUPER") \
  P(ServerVsmBad, 2499, "s", "SERVER") \
  P(ServerJobClaimed, 2668, "s", "SERVER") \
  P(ServerJobServed, 3116, "s", "SERVER") \
  P(ServerJobNotServed, 3117, "s", "SERVER") \
  P(ServerJobClosed, 3152, "s", "SERVER") \
  P(ServerNoFiles, 3153, "s", "SERVER") \
  P(ServerNoJobs, 3154, "s", "SERVER") \
  P(ServerChoiceHeading, 3118, "", "SERVER") \
  P(ServerUnnamedSubsample, 3123, "", "SERVER") \
  P(ServerFilterNoRule, 2502, "s", "SERVER") \
  P(ServerFilterBadLine, 2503, "s", "SERVER") \
  P(ServerFilterUnnamed, 3127, "s", "SERVER") \
  P(ServerFilterLoop, 3128, "s", "SERVER") \
  P(ServerFilterFalseEnds, 3129, "s", "SERVER") \
  P(ServerFilterTrueEnds, 3130, "s", "SERVER") \
  P(ServerFilterMissing, 3131, "s", "SERVER") \
  P(ServerNotices, 5823, "s", "SERVER") \
  P(ServerQuotaClosed, 2840, "s", "SERVER") \
  P(ServerNextSlot, 2841, "s", "SERVER") \
  P(ServerResting, 2842, "s", "SERVER") \
  P(ServerTooLate, 2843, "s", "SERVER") \
  P(ServerHourMask, 2844, "s", "SERVER") \
  P(ServerFirstCall, 3115, "", "SERVER") \
  P(ServerFixedTime, 3114, "", "SERVER") \
  P(ServerNoRule, 3113, "s", "SERVER") \
  P(ServerBadFilter, 5820, "s", "SERVER") \
  /* SERVER's screen: heading, menu, list headings, help, the log line, */ \
  /* the leave and the removal of a station gone. */ \
  P(ServerHeading, 3149, "ss", "SERVER") \
  P(ServerMenu, 3157, "", "SERVER") \
  P(ServerStationsHeading, 3109, "", "SERVER") \
  P(ServerJobsHeading, 3110, "s", "SERVER") \
  P(ServerTimingsHeading, 3105, "", "SERVER") \
  P(ServerLogHeading, 3108, "", "SERVER") \
  P(ServerHelp, 3160, "", "SERVER") \
  P(ServerRequest, 3156, "s", "SERVER") \
  P(ServerLeaveAsk, 3101, "", "SERVER") \
  P(ServerRemoveAsk, 3158, "ls", "SERVER") \
  P(ServerRemoved, 5821, "s", "SERVER") \
  P(ServerStillThere, 5822, "s", "SERVER") \
  /* The call screen: a record by number, an appointment. */ \
  P(CallRecordNumber, 5833, "s", "call screen") \
  P(CallAppointment, 5834, "ss", "call screen") \
  P(CallChoice, 5835, "s", "call screen") \
  /* The station side of telephone interviewing (the request queue). */ \
  P(StationNumberNeeded, 5811, "", "telephone station") \
  P(StationNoServer, 2008, "s", "telephone station") \
  P(JoinNoJob, 2005, "s", "telephone station") \
  P(JoinElsewhere, 2006, "l", "telephone station") \
  P(JoinNotSignedOn, 2007, "", "telephone station") \
  P(JoinRefused, 5810, "", "telephone station") \
  P(StationOtherJob, 2045, "s", "telephone station") \
  P(StationResumed, 2021, "s", "telephone station") \
  P(StationSubsamples, 1803, "", "telephone station") \
  P(StationAsking, 1876, "", "telephone station") \
  P(StationAskingNumber, 1878, "", "telephone station") \
  P(StationNumberRefused, 2001, "l", "telephone station") \
  P(StationNoRecordSubsamples, 1828, "i", "telephone station") \
  P(StationNoRecord, 1842, "i", "telephone station") \
  P(StationListHeading, 1840, "", "telephone station") \
  P(StationSearchAsk, 1925, "ss", "telephone station") \
  P(StationSearching, 1920, "", "telephone station") \
  P(StationSearchRefused, 2016, "", "telephone station") \
  P(StationNewKey, 1871, "s", "telephone station") \
  P(StationKeepKey, 2002, "", "telephone station") \
  P(StationKeyRefused, 2015, "", "telephone station") \
  P(StationKeyChanged, 1936, "", "telephone station") \
  P(StationCallEnd, 1877, "", "telephone station") \
  P(StationTaskNames, 5812, "", "telephone station") \
  /* The job activity semaphores: a sample module refused the job. */ \
  P(JobChanging, 2667, "s", "job activity") \
  /* JOBACT: the table's heading and keys, a read-only table, a status letter */ \
  /* asked and refused, a new job (name and directory) and its refusals, the */ \
  /* question before a job is removed, a station that has joined a job. */ \
  P(JobactHeading, 2696, "", "JOBACT") \
  P(JobactKeys, 2695, "", "JOBACT") \
  P(JobactReadOnly, 2694, "", "JOBACT") \
  P(JobactStatus, 2702, "s", "JOBACT") \
  P(JobactBadStatus, 2703, "", "JOBACT") \
  P(JobactNewJob, 2698, "ss", "JOBACT") \
  P(JobactNoSample, 2699, "s", "JOBACT") \
  P(JobactNoSpec, 2755, "s", "JOBACT") \
  P(JobactDuplicate, 2701, "s", "JOBACT") \
  P(JobactOutside, 2705, "s", "JOBACT") \
  P(JobactRemove, 2697, "s", "JOBACT") \
  P(JobJoined, 2704, "i", "JOBACT") \
  /* CONFIG: the operations; the job flags, percentage and closing date; a date that is none; */ \
  /* the expiry settings; the search indexes, one index, and what changed. */ \
  P(ConfigChoice, 2403, "", "CONFIG") \
  P(ConfigFlags, 2408, "iiiiiiiiiis", "CONFIG") \
  P(ConfigBadDate, 2404, "s", "CONFIG") \
  P(ConfigExpiry, 2409, "iiii", "CONFIG") \
  P(ConfigIndexes, 2410, "", "CONFIG") \
  P(ConfigIndex, 2411, "isii", "CONFIG") \
  P(ConfigIndexFlags, 2412, "", "CONFIG") \
  P(ConfigIndexMade, 2413, "", "CONFIG") \
  P(ConfigIndexField, 5455, "ll", "CONFIG") \
  /* The sample-record dialog: change and view mode, its lists, editors and notices. */ \
  P(RecordChange, 2719, "lslllslllslllsslssssssss", "sample-record dialog") \
  P(RecordView, 2720, "lslllslllslllsslssssssss", "sample-record dialog") \
  P(RecordParmList, 2722, "l", "sample-record dialog") \
  P(RecordParms, 2723, "", "sample-record dialog") \
  P(RecordParmText, 2724, "s", "sample-record dialog") \
  P(RecordHexHeading, 2725, "", "sample-record dialog") \
  P(RecordOperators, 2726, "", "sample-record dialog") \
  P(RecordEvents, 2787, "", "sample-record dialog") \
  P(RecordHistory, 2823, "", "sample-record dialog") \
  P(RecordChangeShown, 2824, "sss", "sample-record dialog") \
  P(RecordNumberUsed, 2826, "ssll", "sample-record dialog") \
  P(RecordNumbers, 2847, "", "sample-record dialog") \
  P(RecordNumberEdit, 2848, "ls", "sample-record dialog") \
  P(RecordNumberAdd, 2849, "ls", "sample-record dialog") \
  P(RecordPrinted, 6500, "s", "sample-record dialog") \
  /* SPFIND: the searches, the keys asked, the records found and the notices. */ \
  P(SpfindChoice, 6506, "", "SPFIND") \
  P(SpfindIndexes, 6507, "", "SPFIND") \
  P(SpfindKey, 2586, "s", "SPFIND") \
  P(SpfindFound, 2587, "s", "SPFIND") \
  P(SpfindCount, 2588, "l", "SPFIND") \
  P(SpfindLimit, 2589, "", "SPFIND") \
  P(SpfindNoIndex, 2590, "s", "SPFIND") \
  P(SpfindNumber, 2591, "s", "SPFIND") \
  P(SpfindEnd, 2592, "", "SPFIND") \
  P(SpfindReference, 2756, "s", "SPFIND") \
  P(SpfindPhone, 2757, "s", "SPFIND") \
  P(SpfindNone, 2758, "s", "SPFIND") \
  /* FIX: the confirmations, refusals, the questions of each operation and its notices. */ \
  P(FixConfirm, 2814, "", "FIX") \
  P(FixRefused, 2670, "s", "FIX") \
  P(FixChanging, 2671, "s", "FIX") \
  P(FixRelistConfirm, 2760, "", "FIX") \
  P(FixRecordNumber, 2551, "s", "FIX") \
  P(FixNotReinserted, 2552, "l", "FIX") \
  P(FixDeleteAsk, 2538, "s", "FIX") \
  P(FixDeleteNone, 2541, "l", "FIX") \
  P(FixDeleteConfirm, 2543, "l", "FIX") \
  P(FixReferencesAsk, 2536, "sl", "FIX") \
  P(FixReferencesEnd, 2561, "l", "FIX") \
  P(FixOrphansAsk, 2520, "l", "FIX") \
  P(FixOrphansAgain, 2563, "l", "FIX") \
  P(FixDumpHeading, 2565, "", "FIX") \
  P(FixDumpAsk, 2566, "s", "FIX") \
  P(FixDumpPast, 2567, "l", "FIX") \
  P(FixPause, 2447, "", "FIX") \
  P(FixShuffleAsk, 2864, "s", "FIX") \
  P(FixHolds, 6511, "", "FIX") \
  P(FixHoldClear, 2540, "l", "FIX") \
  P(FixHoldAlive, 6512, "l", "FIX") \
  P(FixRequestAsk, 2568, "lll", "FIX") \
  P(FixRequestRange, 2569, "l", "FIX") \
  P(FixRequestNone, 2570, "ll", "FIX") \
  P(FixCopyAsk, 2550, "ss", "FIX") \
  P(FixCopyBadName, 6513, "s", "FIX") \
  P(FixCopyConfirm, 2527, "slsl", "FIX") \
  P(FixConvertAsk, 2578, "l", "FIX") \
  P(FixConvertNotEmpty, 2582, "s", "FIX") \
  P(FixConvertMissing, 2579, "s", "FIX") \
  P(FixMoveWay, 2574, "l", "FIX") \
  P(FixMoveByList, 2573, "llllll", "FIX") \
  P(FixMoveFrom, 2555, "lllll", "FIX") \
  P(FixMoveBadStart, 2556, "l", "FIX") \
  P(FixMoveThere, 2560, "l", "FIX") \
  P(FixMoveNotFound, 2557, "l", "FIX") \
  P(FixMoveConfirm, 2549, "l", "FIX") \
  P(FixNothingChanged, 2575, "", "FIX") \
  P(FixSublistCount, 2576, "l", "FIX") \
  P(FixDeletedCount, 2583, "l", "FIX") \
  P(FixMovedCount, 2584, "l", "FIX") \
  /* SPBATCH: the files, a command file missing, a file replaced, faults to go on past. */ \
  P(BatchFiles, 2672, "ssl", "SPBATCH") \
  P(BatchNoFile, 2594, "s", "SPBATCH") \
  P(BatchReport, 2673, "s", "SPBATCH") \
  P(BatchReplace, 6543, "s", "SPBATCH") \
  P(BatchGoOn, 2677, "", "SPBATCH") \
  /* The case data file and the filter language. */ \
  P(DataFileInUse, 100, "s", "case data file") \
  P(DataAccessRefused, 101, "s", "case data file") \
  P(DataBeingChanged, 125, "s", "case data file") \
  P(DataLength, 124, "s", "case data file") \
  P(ChainShort, 224, "l", "case data file") \
  P(ChainKind, 225, "ll", "case data file") \
  P(CaseMismatch, 226, "illl", "case data file") \
  P(RewriteMode, 227, "l", "case data file") \
  P(RewriteRefused, 228, "l", "case data file") \
  P(RecordLength, 230, "ii", "case data file") \
  P(CaseMissing, 232, "l", "case data file") \
  P(NoCases, 233, "s", "case data file") \
  P(ChainBackLink, 245, "ll", "case data file") \
  P(ChainBroken, 247, "l", "case data file") \
  P(CaseOutOfReach, 3762, "ls", "case data file") \
  P(ChainLoop, 3763, "ll", "case data file") \
  P(IndexBad, 3764, "sll", "case data file") \
  P(DataHeaderBad, 3765, "s", "case data file") \
  P(FilterOpsCollide, 3761, "is", "filter language") \
  /* Case control: the case number typed, one outside the range, a case held */ \
  /* by another station, one that cannot be read or written, a stored case */ \
  /* taken up again; an earlier answer edited; a question's form refused and */ \
  /* a directive of its text that is none. */ \
  P(CaseNumberAsk, 1822, "s", "case control") \
  P(CaseNumberAfterStore, 7553, "sss", "case control") \
  P(CaseNumberAgain, 1823, "s", "case control") \
  P(CaseNumbersDiffer, 7687, "ss", "case control") \
  P(CaseNotStored, 2041, "s", "case control") \
  P(CaseNumberRange, 2003, "sss", "case control") \
  P(CaseInUse, 2037, "s", "case control") \
  P(CaseUnreadable, 5101, "s", "case control") \
  P(CaseResumed, 5102, "ss", "case control") \
  P(CaseStored, 5103, "ss", "case control") \
  P(CaseNotRewritable, 5111, "ss", "case control") \
  P(CaseRewriteUnknown, 7685, "s", "case control") \
  P(CaseNumbersUsed, 5112, "ss", "case control") \
  P(CaseNotWritten, 5104, "s", "case control") \
  P(AnswerEdit, 5105, "ss", "keyboard driver") \
  P(FormRefused, 5106, "ss", "question forms") \
  P(DirectiveNone, 5107, "ss", "question forms") \
  P(OverlayCommand, 5108, "ss", "overlay fields") \
  P(OverlayQuestionnaire, 5109, "ss", "overlay fields") \
  P(OverlayNotStored, 5170, "ss", "the case write (an overlay's own case)") \
  P(OverlayMemoryShort, 2010, "ss", "overlay fields") \
  P(OverlayStatusText, 7686, "s", "overlay fields") \
  /* Edit buffers: the same file open in another slot, another station editing */ \
  /* it, broken line links, the type of a new file, work files too large or of */ \
  /* an older code page or layout, progress; a work file left behind by a run */ \
  /* that did not end, kept aside, broken or full; a save that failed; the name */ \
  /* of an old card-image specification to import. */ \
  P(SameFileOpen, 83, "s", "edit buffers") \
  P(FileInUse, 81, "s", "edit buffers") \
  P(BrokenNext, 219, "ii", "edit buffers") \
  P(BrokenPrev, 220, "ii", "edit buffers") \
  P(NewFileType, 63, "ss", "edit buffers") \
  P(TooManyLines, 513, "s", "edit buffers") \
  P(RebuildLarge, 514, "s", "edit buffers") \
  P(OtherCodePage, 515, "s", "edit buffers") \
  P(OlderLayout, 516, "s", "edit buffers") \
  P(LoadProgress, 78, "l", "edit buffers") \
  P(IndexProgress, 82, "l", "edit buffers") \
  P(CopyProgress, 67, "si", "edit buffers") \
  P(WorkFileLeft, 3780, "ss", "edit buffers") \
  P(WorkFileKept, 3781, "ss", "edit buffers") \
  P(WorkFileBroken, 3782, "ss", "edit buffers") \
  P(WorkFileFull, 3783, "s", "edit buffers") \
  P(SaveFailed, 3784, "ss", "edit buffers") \
  P(ImportName, 322, "s", "specification import") \
  P(ImportSampleName, 337, "s", "specification import") \
  /* The text editor and EDIT: the status row, the title and the keys' line; */ \
  /* leaving, forgetting the changes, checking after EDIT; the block commands' */ \
  /* questions; the search; pasting; the diagnostic display; a command not */ \
  /* there yet, a line the work file cannot take, a file not saved; no terminal. */ \
  P(EditorStatusRow, 61, "", "text editor") \
  P(EditorTitle, 79, "s", "text editor") \
  P(EditorKeys, 6300, "", "text editor") \
  /* The keys of the editor's object dialogs, a line each: the block list, */ \
  /* the object dialog, -, the value list, the template pick, the value */ \
  /* settings, a text value, a code value. */ \
  P(EditorKeyHelp, 317, "", "text editor") \
  P(EditorLeave, 66, "s", "text editor") \
  P(EditorSavedAtLeave, 5456, "", "text editor") \
  P(EditorForget, 62, "s", "text editor") \
  P(EditCheckNow, 25, "", "EDIT") \
  P(EditorInsertHow, 312, "", "text editor blocks") \
  P(EditorCase, 248, "", "text editor blocks") \
  P(EditorConvertHow, 365, "", "text editor blocks") \
  P(EditorConvertStart, 366, "l", "text editor blocks") \
  P(EditorSearching, 316, "ls", "text editor search") \
  P(EditorReplaceAsk, 304, "", "text editor search") \
  P(EditorSearchingOn, 303, "", "text editor search") \
  P(EditorReplaced, 332, "l", "text editor search") \
  P(EditorNotFound, 506, "", "text editor search") \
  P(EditorPasting, 324, "l", "text editor blocks") \
  P(EditorPrinting, 325, "ii", "text editor printing") \
  P(EditorPasteTimes, 310, "l", "text editor update buffer") \
  P(EditorDiagnose, 99, "is", "text editor") \
  P(EditorNotYet, 6301, "s", "text editor") \
  P(EditorLineNotStored, 6303, "s", "text editor") \
  P(EditorNotSaved, 6304, "s", "text editor") \
  P(EditorNoTerminal, 6305, "s", "text editor") \
  P(EditorBadFileName, 6308, "s", "text editor") \
  P(EditorTextType, 6309, "ss", "text editor") \
  P(ObjectNoBlocks, 582, "", "text editor object blocks") \
  P(ObjectNamePlain, 502, "s", "text editor object blocks") \
  P(ObjectNameTaken, 503, "s", "text editor object blocks") \
  P(ObjectNoTemplates, 6313, "", "text editor object blocks") \
  P(ObjectTemplateFault, 6314, "sls", "text editor object blocks") \
  P(ObjectSelectionName, 6315, "s", "text editor object blocks") \
  P(ObjectSelectionNotSaved, 6316, "ss", "text editor object blocks") \
  P(EditorRenumberHow, 311, "", "text editor renumbering") \
  P(EditorRenumberTwice, 6306, "lll", "text editor renumbering") \
  P(EditorRenumberWide, 6307, "ll", "text editor renumbering") \
  /* The questionnaire compiler VALQUES and the specification reader: the */ \
  /* title row, where a fault is, field checks, the main pass, the closing */ \
  /* pass, versions, and what the compilation says of itself. */ \
  P(SpecWhere, 1712, "sl", "specification checks") \
  P(SpecFaultLine, 7551, "s", "specification checks") \
  P(WhereQuestion, 1505, "sl", "VALQUES") \
  P(FieldAbove, 1506, "ss", "specification checks") \
  P(FieldBelow, 1507, "ss", "specification checks") \
  P(FieldLetterU, 1508, "ss", "specification checks") \
  P(FieldCharacter, 1511, "ss", "specification checks") \
  P(FieldNotListed, 1512, "ss", "specification checks") \
  P(FieldOrder, 1514, "ss", "specification checks") \
  P(FieldCounter, 1515, "ss", "specification checks") \
  P(FieldBlank, 1516, "s", "specification checks") \
  P(FieldTextEarly, 5452, "ssi", "specification checks") \
  P(FieldNoQuestion, 1517, "ss", "specification checks") \
  P(FieldComputed, 1522, "ss", "specification checks") \
  P(FieldComputedLater, 1523, "ss", "specification checks") \
  P(SourceWithoutU, 1509, "i", "VALQUES") \
  P(NoIncludeSlot, 1529, "s", "VALQUES") \
  P(SystemVariableRange, 1548, "i", "VALQUES") \
  P(TextWithoutQuestion, 1553, "", "VALQUES") \
  P(GoOnWarning, 1556, "", "specification checks") \
  P(ManyGenerated, 1557, "i", "specification checks") \
  P(CodeJumpTarget, 1701, "i", "VALQUES") \
  P(UWithCodes, 1704, "i", "VALQUES") \
  P(NoCodes, 1705, "i", "VALQUES") \
  P(AttributeLetter, 1706, "si", "VALQUES") \
  P(CodeAboveLimit, 1707, "ii", "VALQUES") \
  P(LineType, 1711, "s", "VALQUES") \
  P(LabelColon, 1713, "", "VALQUES") \
  P(CodeOrder, 1714, "i", "VALQUES") \
  P(BadCondition, 1715, "si", "specification checks") \
  P(ErrorCount, 1716, "i", "VALQUES") \
  P(QuestionTwice, 1717, "i", "VALQUES") \
  P(PresentationMissing, 1722, "i", "VALQUES") \
  P(PresentationTwice, 1723, "i", "VALQUES") \
  P(PresentationRange, 1724, "i", "VALQUES") \
  P(SystemVariable, 1727, "i", "VALQUES") \
  P(SubGroupRange, 1728, "i", "VALQUES") \
  P(SubGroupsAbove, 1731, "ii", "VALQUES") \
  P(ExpressionLong, 1734, "i", "specification checks") \
  P(QuestionNumberRange, 1737, "ii", "VALQUES") \
  P(TwoOpenLists, 1738, "ii", "VALQUES") \
  P(ClauseColon, 1741, "", "specification checks") \
  P(BlocksOverlap, 1742, "ii", "VALQUES") \
  P(AnswerAreas, 1743, "i", "VALQUES") \
  P(ConditionWarning, 1744, "si", "specification checks") \
  P(UndefinedChoice, 1503, "", "VALQUES") \
  P(DummyMade, 1504, "i", "VALQUES") \
  P(ComputationOrder, 1525, "i", "VALQUES") \
  P(AskMissing, 1526, "i", "VALQUES") \
  P(AskTwice, 1527, "i", "VALQUES") \
  P(AskNotQuestion, 1528, "i", "VALQUES") \
  P(LoopStart, 1530, "i", "VALQUES") \
  P(JumpCrossesLoop, 1558, "ii", "VALQUES") \
  P(AskUndefined, 1718, "i", "VALQUES") \
  P(ComputationFirst, 1719, "i", "VALQUES") \
  P(RangeCrosses, 1720, "iiii", "specification checks") \
  P(RangeBackwards, 1725, "ii", "specification checks") \
  P(RangeBefore, 1729, "iiii", "specification checks") \
  P(ActionLoops, 1735, "s", "VALQUES") \
  P(ActionFile, 1736, "s", "VALQUES") \
  P(ActionLoopCount, 1739, "si", "VALQUES") \
  P(ActionJumpCount, 1740, "si", "VALQUES") \
  P(InUse, 1781, "si", "VALQUES") \
  P(NewVersion, 1726, "", "VALQUES") \
  P(NoSpecification, 4700, "s", "VALQUES") \
  P(NoSpecificationFile, 7555, "s", "VALQUES") \
  P(TabInFields, 7556, "", "VALQUES") \
  P(ListingWord, 4701, "s", "VALQUES") \
  P(StrayEnd, 4702, "", "VALQUES") \
  P(JumpTarget, 4703, "i", "VALQUES") \
  P(TableFull, 4705, "si", "VALQUES") \
  P(CompiledElsewhere, 4707, "i", "VALQUES") \
  P(NoVersionLeft, 4708, "s", "VALQUES") \
  P(WriteFailed, 4709, "ss", "VALQUES") \
  P(SequenceGroups, 4710, "i", "specification checks") \
  P(UnknownPragma, 4711, "s", "VALQUES") \
  P(IncludeItself, 4712, "s", "VALQUES") \
  P(TooManyRecords, 4713, "i", "VALQUES") \
  P(TooManyItems, 4714, "ii", "VALQUES") \
  P(TextPieceLong, 4715, "ii", "VALQUES") \
  P(CodeEntryLong, 4716, "iii", "VALQUES") \
  P(CodeWithoutQuestion, 4717, "", "VALQUES") \
  P(NoCaseFile, 4718, "", "VALQUES") \
  P(CodeListSlot, 4719, "i", "VALQUES") \
  P(Compiled, 4720, "si", "VALQUES") \
  P(RecordLengthBad, 4721, "iii", "VALQUES") \
  P(NoQuestions, 4722, "", "VALQUES") \
  /* The questionnaire tools: QUESPRINT's dialog, a questionnaire it cannot */ \
  /* print, its file not written, what it is printing. */ \
  P(Quesprint, 915, "iisiiiis", "QUESPRINT") \
  P(QuesprintRefused, 6002, "ss", "QUESPRINT") \
  P(QuesprintNotWritten, 6003, "ss", "QUESPRINT") \
  P(QuesprintPrinting, 1034, "", "QUESPRINT") \
  P(QuesprintFile, 1035, "s", "QUESPRINT") \
  /* JUMPMAP: its dialog, the question after each question on the screen, a */ \
  /* questionnaire it cannot map, its file not written, written; working. */ \
  P(Jumpmap, 3401, "iiiiiiiis", "JUMPMAP") \
  P(JumpmapGoOn, 3426, "", "JUMPMAP") \
  P(JumpmapRefused, 6011, "ss", "JUMPMAP") \
  P(JumpmapNotWritten, 6012, "ss", "JUMPMAP") \
  P(JumpmapWritten, 6013, "s", "JUMPMAP") \
  P(JumpmapMaking, 3407, "", "JUMPMAP") \
  /* SPGEN: the width question, an include not there, its file not */ \
  /* written, written. */ \
  P(SpgenWidth, 1709, "", "SPGEN") \
  P(SpgenNoInclude, 207, "s", "SPGEN") \
  P(SpgenNotWritten, 6020, "ss", "SPGEN") \
  P(SpgenWritten, 6021, "s", "SPGEN") \
  /* INCDEF: the name, no name, make the file, an entry, no data file, */ \
  /* delete, save, changed elsewhere, saved, not saved, a file it cannot */ \
  /* edit, lines left out, a name outside the job's directories. */ \
  P(IncdefName, 374, "s", "INCDEF") \
  P(IncdefNoName, 381, "", "INCDEF") \
  P(IncdefCreate, 2706, "s", "INCDEF") \
  P(IncdefEntry, 376, "ssss", "INCDEF") \
  P(IncdefNoFile, 380, "", "INCDEF") \
  P(IncdefDelete, 377, "s", "INCDEF") \
  P(IncdefSave, 378, "", "INCDEF") \
  P(IncdefChanged, 6035, "s", "INCDEF") \
  P(IncdefWritten, 6033, "s", "INCDEF") \
  P(IncdefNotWritten, 6034, "ss", "INCDEF") \
  P(IncdefTooMany, 6030, "ss", "INCDEF") \
  P(IncdefLineLong, 6031, "ss", "INCDEF") \
  P(IncdefPassedOver, 6032, "ss", "INCDEF") \
  P(IncdefOutside, 6036, "s", "INCDEF") \
  /* DOCPRINT: the page, the document's name, no printer, a document it */ \
  /* cannot read. */ \
  P(DocprintPage, 911, "siis", "DOCPRINT") \
  P(DocprintName, 910, "s", "DOCPRINT") \
  P(DocprintNoPrinter, 6041, "", "DOCPRINT") \
  P(DocprintBadDocument, 6042, "ss", "DOCPRINT") \
  /* CVTEXT: the file and the mode, no such file, the pause, the faults of */ \
  /* the text with their file and line, the .MAP not written, run from */ \
  /* the menu. */ \
  P(CvtextFile, 318, "s", "CVTEXT") \
  P(CvtextNoFile, 6067, "s", "CVTEXT") \
  P(CvtextPause, 336, "", "CVTEXT") \
  P(CvtextWord, 319, "sis", "CVTEXT") \
  P(CvtextInclude, 6061, "siss", "CVTEXT") \
  P(CvtextLong, 6062, "si", "CVTEXT") \
  P(CvtextLoops, 6063, "sii", "CVTEXT") \
  P(CvtextLabel, 6064, "sis", "CVTEXT") \
  P(CvtextFull, 6065, "sis", "CVTEXT") \
  P(CvtextTildes, 382, "i", "CVTEXT") \
  P(CvtextMoreFaults, 6066, "i", "CVTEXT") \
  P(CvtextMapNotWritten, 6068, "ss", "CVTEXT") \
  P(CvtextFromEditor, 6069, "", "CVTEXT") \
  /* IREDIT: over its lists of questions, items and records, the text to */ \
  /* correct, a question without its record, a text refused, a */ \
  /* questionnaire it cannot correct. */ \
  P(IreditHead, 1168, "ssi", "IREDIT") \
  P(IreditItems, 13, "s", "IREDIT") \
  P(IreditRecords, 6083, "s", "IREDIT") \
  P(IreditEdit, 8, "s", "IREDIT") \
  P(IreditNoQuestion, 929, "i", "IREDIT") \
  P(IreditRefused, 6080, "s", "IREDIT") \
  P(IreditCannot, 6081, "ss", "IREDIT") \
  /* The table specification compiler VALTAB: its title, the faults of */ \
  /* lines, the end; the loader of the compiled table specification. */ \
  P(ValtabTitle, 1546, "s", "VALTAB") \
  P(ValtabWidth, 1708, "ii", "VALTAB") \
  P(ValtabTableLimit, 1531, "i", "VALTAB") \
  P(ValtabHeadingFirst, 1533, "s", "VALTAB") \
  P(ValtabHeading99, 1537, "s", "VALTAB") \
  P(ValtabHeading98, 1539, "s", "VALTAB") \
  P(ValtabWeightNoW, 1535, "i", "VALTAB") \
  P(ValtabWTwice, 1536, "i", "VALTAB") \
  P(ValtabHeadingsFull, 1544, "i", "VALTAB") \
  P(ValtabPrintsFull, 1545, "i", "VALTAB") \
  P(ValtabLineType, 1710, "s", "VALTAB") \
  P(ValtabFilterBad, 5610, "si", "VALTAB") \
  P(ValtabNoSpecification, 5611, "s", "VALTAB") \
  P(ValtabNoQuestionnaire, 5612, "s", "VALTAB") \
  P(ValtabCompiled, 5613, "si", "VALTAB") \
  P(ValtabWriteFailed, 5614, "ss", "VALTAB") \
  P(ValtabWeightForm, 5615, "is", "VALTAB") \
  /* The sample specification checker VALSMS: its title, a fault of a */ \
  /* line, no specification, the schedule written or not. */ \
  P(ValsmsTitle, 6560, "s", "VALSMS") \
  P(ValsmsFault, 6561, "s", "VALSMS") \
  P(ValsmsNoSpecification, 6562, "s", "VALSMS") \
  P(ValsmsWritten, 6563, "ss", "VALSMS") \
  P(ValsmsWriteFailed, 6564, "ss", "VALSMS") \
  P(TabSpecUnreadable, 5600, "s", "table loader") \
  P(TabSpecNoEnd, 5601, "sl", "table loader") \
  P(TabSpecialLabel, 5602, "sli", "table loader") \
  P(TabTextLong, 5603, "sls", "table loader") \
  P(TabNoTable, 5604, "s", "table loader") \
  P(TabWeightForm, 5606, "slsi", "table loader") \
  P(TabTooLarge, 825, "s", "table loader") \
  P(TabPassLimit, 840, "i", "table loader") \
  P(TabBitmapLarge, 841, "l", "table loader") \
  /* The per-case tabulation and TAB: a code outside its table, the */ \
  /* dialog, the job list, the case ranges, the end of a run. */ \
  P(TabBadCode, 817, "iiili", "table tabulation") \
  P(TabRun, 606, "ssss", "TAB") \
  P(TabSourceChoice, 637, "s", "TAB") \
  P(TabJobListName, 638, "ss", "TAB") \
  P(TabJobListMissing, 5620, "s", "TAB") \
  P(TabJobListFault, 5621, "isi", "TAB") \
  P(TabDataMissing, 5622, "s", "TAB") \
  P(TabRangeCharacter, 112, "s", "TAB") \
  P(TabRangeBackwards, 113, "s", "TAB") \
  P(TabRangeBeyond, 114, "s", "TAB") \
  P(TabRangeOverlap, 115, "s", "TAB") \
  P(TabRangesOverlap, 5623, "s", "TAB") \
  P(TabRecodeNotBuilt, 5624, "s", "TAB") \
  P(TabStopped, 5625, "i", "TAB") \
  P(TabWriteFailed, 5626, "ss", "TAB") \
  P(TabUnreadable, 5627, "l", "TAB") \
  P(TabDone, 5628, "llii", "TAB") \
  P(TabCasesHeld, 5629, "l", "TAB") \
  P(TabSeqNoList, 5630, "s", "TABSEQ") \
  P(TabSeqCaseLine, 5631, "sl", "TABSEQ") \
  P(TabSeqCut, 5632, "sl", "TABSEQ") \
  P(TabNoInverted, 5633, "s", "TABINV") \
  P(TabProgress, 820, "iilsl", "table tabulation") \
  P(TabLimit, 5605, "si", "table modules") \
  P(TabLoopsUnrelated, 844, "ii", "table loader") \
  /* RECODE: the dialogs of its three modes, the view of answers, the */ \
  /* selection, the progress and its faults. */ \
  P(RecodeRun, 601, "ssss", "RECODE") \
  P(RecodeRunInverted, 845, "ssss", "RECODE") \
  P(RecodeJobList, 636, "sss", "RECODE") \
  P(RecodeView, 624, "ss", "RECODE") \
  P(RecodeSelect, 625, "sssss", "RECODE") \
  P(RecodeSelectJobList, 648, "ssssss", "RECODE") \
  P(RecodeCaseNumber, 622, "s", "RECODE") \
  P(RecodeAnswersHead, 644, "", "RECODE") \
  P(RecodeCaseHead, 645, "l", "RECODE") \
  P(RecodeAnswerLine, 643, "is", "RECODE") \
  P(RecodeFileFilter, 607, "ss", "RECODE") \
  P(RecodeFileAll, 650, "s", "RECODE") \
  P(RecodeSelected, 605, "ssl", "RECODE") \
  P(RecodeSelectProgress, 626, "ll", "RECODE") \
  P(RecodeProgress, 623, "slll", "RECODE") \
  P(RecodeCheckFailed, 837, "sil", "RECODE") \
  P(RecodeChecksSilent, 838, "", "RECODE") \
  P(RecodePatternNoFit, 839, "il", "RECODE") \
  P(RecodeFilterBeyond, 801, "si", "RECODE") \
  P(RecodeRangeBad, 802, "s", "RECODE") \
  P(RecodeOperator, 803, "s", "construction") \
  P(RecodeShowRange, 813, "s", "RECODE") \
  P(RecodeNotAnalysed, 814, "i", "construction") \
  P(RecodeAnswerChar, 821, "iis", "construction") \
  P(RecodeNoReference, 827, "ii", "construction") \
  P(RecodeListedTwice, 834, "i", "construction") \
  P(RecodeCasesHeld, 5660, "l", "RECODE") \
  P(RecodeDone, 5661, "ll", "RECODE") \
  P(RecodeSelectedCases, 5663, "s", "RECODE") \
  P(RecodeConstructing, 649, "i", "construction") \
  P(ConstructFault, 5662, "sis", "construction") \
  /* ANALYSE: its dialogs, the listing's heads and its faults. */ \
  P(AnalyseRun, 604, "ssssss", "ANALYSE") \
  P(AnalyseJobList, 640, "sssss", "ANALYSE") \
  P(AnalyseFirst, 641, "", "ANALYSE") \
  P(AnalyseDataShort, 627, "ii", "ANALYSE") \
  P(AnalyseLastQuestion, 642, "i", "ANALYSE") \
  P(AnalyseQuestion, 628, "i", "ANALYSE") \
  P(AnalysePatternNoFit, 815, "il", "ANALYSE") \
  P(AnalyseTooManyCodes, 818, "i", "ANALYSE") \
  P(AnalyseCaseProgress, 98, "sl", "analysis modules") \
  P(AnalyseNoQuestions, 5670, "", "ANALYSE") \
  P(AnalyseDone, 5671, "il", "ANALYSE") \
  /* TABWEIGHT: its dialogs, the fit's questions and its faults. */ \
  P(TabweightTitle, 602, "", "TABWEIGHT") \
  P(TabweightRun, 619, "sss", "TABWEIGHT") \
  P(TabweightJobList, 639, "ss", "TABWEIGHT") \
  P(TabweightVariables, 805, "i", "TABWEIGHT") \
  P(TabweightPositions, 824, "i", "TABWEIGHT") \
  P(TabweightTables, 842, "", "TABWEIGHT") \
  P(TabweightNoTable, 822, "", "TABWEIGHT") \
  P(TabweightTwice, 806, "i", "TABWEIGHT") \
  P(TabweightEighteen, 843, "", "TABWEIGHT") \
  P(TabweightNoW, 823, "i", "TABWEIGHT") \
  P(TabweightKind, 807, "si", "TABWEIGHT") \
  P(TabweightPercent, 808, "if", "TABWEIGHT") \
  P(TabweightTotals, 809, "iff", "TABWEIGHT") \
  P(TabweightCells, 810, "l", "TABWEIGHT") \
  P(TabweightTotalsFit, 811, "iff", "TABWEIGHT") \
  P(TabweightStopped, 812, "", "TABWEIGHT") \
  P(TabweightNoCases, 835, "sii", "TABWEIGHT") \
  P(TabweightNoTarget, 836, "lii", "TABWEIGHT") \
  P(TabweightPasses, 609, "s", "TABWEIGHT") \
  P(TabweightMorePasses, 610, "s", "TABWEIGHT") \
  P(TabweightCasesHeld, 5680, "l", "TABWEIGHT") \
  P(TabweightDone, 5681, "il", "TABWEIGHT") \
  P(TabweightNoSpec, 5682, "s", "TABWEIGHT") \
  /* HOLECOUNT: its dialog, the question worked on, the lines written. */ \
  P(HolecountDialog, 3424, "sssss", "HOLECOUNT") \
  P(HolecountProgress, 3425, "i", "HOLECOUNT") \
  P(HolecountDone, 5690, "is", "HOLECOUNT") \
  P(HolecountFailed, 5691, "s", "HOLECOUNT") \
  /* PINSTALL: a new printer's name, a name that is no printer file's, and */ \
  /* the printer definition (the name, the description, the description's */ \
  /* name as a button, sizes and font, the initialisation file, where it */ \
  /* prints, copies and the banner). */ \
  P(PrinterNewName, 990, "s", "PINSTALL") \
  P(PrinterBadName, 6901, "s", "PINSTALL") \
  P(PrinterDefinition, 991, "ssslllslsllssls", "PINSTALL") \
  /* The printer dialog before printing: the printer, where it prints. */ \
  P(PrinterSelect, 106, "ss", "PINSTALL") \
  /* PRINT: the print control file's faults; a table not in the results, */ \
  /* one whose file or cells cannot be read, two tables that cannot be */ \
  /* combined, no memory for a table's cells. */ \
  P(PrintUnknownKey, 6902, "sis", "PRINT") \
  P(PrintSectionFull, 6903, "ssi", "PRINT") \
  P(PrintNoSuchTable, 1225, "i", "PRINT") \
  P(PrintTableUnread, 6904, "si", "PRINT") \
  P(PrintCellCount, 6905, "sill", "PRINT") \
  P(PrintShapesDiffer, 1402, "ii", "PRINT") \
  P(PrintNoMemory, 6906, "i", "PRINT") \
  /* The print records: no table, factor groups and factors above their */ \
  /* limits, a print setting that means nothing, no end. */ \
  P(PrintFirstTable, 1404, "s", "PRINT") \
  P(PrintWGroupLimit, 1405, "si", "PRINT") \
  P(PrintFactorLimit, 6908, "si", "PRINT") \
  P(PrintNoSuchSetting, 1403, "s", "PRINT") \
  P(PrintNoEnd, 6907, "s", "PRINT") \
  /* The run: no results, the text file not written, the tables printed, */ \
  /* the page width, no column fits. */ \
  P(PrintNoResults, 6910, "s", "PRINT") \
  P(PrintOutputFailed, 6911, "s", "PRINT") \
  P(PrintDone, 6912, "is", "PRINT") \
  P(PrintPageWidth, 6914, "iii", "PRINT") \
  P(PrintNoColumnFits, 1407, "iii", "PRINT") \
  P(PrintResultsName, 6916, "s", "PRINT") \
  /* The statistics rows: a factor group shorter than the row question. */ \
  P(PrintFactorsEnd, 1036, "ii", "PRINT") \
  /* A computed column or row that cannot be evaluated. */ \
  P(PrintComputedFault, 6918, "iiis", "PRINT") \
  /* Row groups nested more than nine deep (the table). */ \
  P(PrintSubtotalLevels, 6922, "i", "PRINT") \
  /* A table's page heading longer than its lines (the table, the lines). */ \
  P(PrintHeadingLines, 6924, "ii", "PRINT") \
  /* More decimals than a table's columns hold (the table, the decimals, */ \
  /* the positions). */ \
  P(PrintDecimals, 6925, "iii", "PRINT") \
  /* The table being loaded, in the working window. */ \
  P(PrintTableProgress, 1201, "i", "PRINT") \
  /* A table expression's step that names no target table (the step). */ \
  P(PrintExpressionNoTarget, 6923, "s", "PRINT") \
  /* Typed mode: one print record typed (the record). */ \
  P(PrintTyped, 92, "s", "PRINT") \
  /* Side files: their directory cannot be made; the files written. */ \
  P(PrintSideDirectory, 6919, "ss", "PRINT") \
  P(PrintSideDone, 6920, "is", "PRINT") \
  /* The compiled questionnaire's readers: an open code list that the module */ \
  /* may not read, a case data file without code lists. */ \
  P(OpenListRefused, 2044, "", "question records") \
  P(NoCodeLists, 2039, "", "question records") \
  /* Rights and start-up: a '$' line the user may not run, what the */ \
  /* start-up passed over. */ \
  P(OutsideCommandRefused, 5300, "s", "module chooser") \
  P(EntryRefused, 7550, "ss", "module chooser") \
  P(StartupIgnored, 5301, "s", "start-up") \
  /* Sign-on: the list of users, the personal code typed unseen, a wrong */ \
  /* code, a new code chosen at the first sign-on (twice), codes that */ \
  /* differ, nobody who may sign on, a sign-on left. */ \
  P(SignOnList, 340, "", "sign-on") \
  P(CodeAsk, 341, "", "sign-on") \
  P(CodeWrong, 347, "", "sign-on") \
  P(CodeChoose, 3900, "", "sign-on") \
  P(CodeAgain, 3901, "", "sign-on") \
  P(CodesDiffer, 3902, "", "sign-on") \
  P(NobodySignsOn, 3903, "", "sign-on") \
  P(SignOnLeft, 3916, "", "sign-on") \
  /* BINDERY: an operation it does not know, the register kept elsewhere, */ \
  /* the panes and their help, the menus' questions and refusals, deleting, */ \
  /* lists of marks, writing, the interviewer list and imports. */ \
  P(BinderyWord, 3908, "s", "BINDERY") \
  P(RegisterHeld, 368, "", "BINDERY") \
  P(UsersPane, 339, "", "BINDERY") \
  P(GroupsPane, 353, "", "BINDERY") \
  P(UsersLeave, 7681, "", "BINDERY") \
  P(GroupsLeave, 7682, "", "BINDERY") \
  P(UsersHelp, 371, "", "BINDERY") \
  P(GroupsHelp, 372, "", "BINDERY") \
  P(UserName, 343, "s", "BINDERY") \
  P(UserNameTaken, 508, "s", "BINDERY") \
  P(UserNameEmpty, 509, "", "BINDERY") \
  P(NewCode, 346, "", "BINDERY") \
  P(UserGroups, 351, "s", "BINDERY") \
  P(UserNumber, 359, "l", "BINDERY") \
  P(UserNumberRefused, 3910, "l", "BINDERY") \
  P(DeleteUser, 348, "s", "BINDERY") \
  P(DeleteGroup, 350, "s", "BINDERY") \
  P(TooManyUsers, 373, "", "BINDERY") \
  P(GroupName, 349, "s", "BINDERY") \
  P(GroupNameTaken, 510, "s", "BINDERY") \
  P(GroupNameEmpty, 511, "", "BINDERY") \
  P(GroupMembers, 358, "s", "BINDERY") \
  P(GroupRights, 360, "s", "BINDERY") \
  P(WritingUsers, 361, "", "BINDERY") \
  P(WritingGroups, 363, "", "BINDERY") \
  P(ReplaceUsers, 354, "", "BINDERY") \
  P(ReadingLine, 355, "s", "BINDERY") \
  P(InterviewersCut, 3907, "", "BINDERY") \
  P(ListUnreadable, 3904, "s", "BINDERY") \
  P(ExportUnwritable, 3914, "s", "BINDERY") \
  P(ExportWritten, 3915, "ls", "BINDERY") \
  P(ImportNumberUsed, 3905, "il", "BINDERY") \
  P(UsersImported, 7657, "slllls", "BINDERY") \
  /* The interview engine's walk: a refused answer (question, reason), the */ \
  /* answers running out, a walk that asks nothing, a jump that goes nowhere, */ \
  /* a loop without end, a jump's message and confirmation, the reasons of */ \
  /* the replays, backing up and its kept answers, a loop ended by ".", the */ \
  /* spawning trace, a variant refused, a questionnaire the engine cannot */ \
  /* follow, edits of earlier answers and the list form; the titles of the */ \
  /* pick lists. */ \
  P(AnswerRefused, 5007, "ss", "question walker") \
  P(LoopAnswerRefused, 2024, "ss", "question walker") \
  P(CommandRefused, 7557, "ss", "question walker") \
  P(AnswersRanOut, 5006, "s", "question walker") \
  P(WalkStalled, 5001, "s", "question walker") \
  P(JumpNowhere, 5002, "s", "question walker") \
  P(LoopWithoutEnd, 5003, "ss", "question walker") \
  P(JumpMessage, 5005, "s", "question walker") \
  P(JumpConfirm, 1901, "s", "question walker") \
  P(WalkerReason, 2026, "s", "question walker") \
  P(BackUp, 1811, "s", "back-up") \
  P(Restart, 1844, "", "back-up") \
  P(StackFull, 5004, "", "back-up") \
  P(StackCleared, 2017, "", "path stack") \
  P(StackDiscard, 2023, "", "path stack") \
  P(EmptyAnswer, 2057, "", "per-question step") \
  P(LoopEnded, 1826, "", "per-question step") \
  P(Spawning, 5008, "", "per-question step") \
  P(VariantRefused, 5009, "ss", "per-question step") \
  P(QuestionnaireFault, 5010, "ss", "questionnaire opening") \
  P(EditStart, 5011, "s", "navigation") \
  P(EditDone, 1810, "s", "navigation") \
  P(ListForm, 5012, "ss", "navigation") \
  P(JumpPickTitle, 2084, "", "navigation") \
  P(EditPickTitle, 1907, "", "navigation") \
  P(BackMarkTitle, 2094, "", "navigation") \
  P(ForwardMarkTitle, 2095, "", "navigation") \
  /* The interviewer's windows: the note outside telephone interviewing. */ \
  P(NoteTelephoneOnly, 5206, "", "interview windows") \
  /* The interview's forms: a soft fault's question, the dialer outside */ \
  /* telephone interviewing, a comment left empty where one is required. */ \
  P(SoftFault, 243, "s", "answer input") \
  P(DialerTelephoneOnly, 5220, "", "form mode") \
  P(CommentRequired, 5221, "", "form mode") \
  /* The dialer: its notices, what to do after an expected answer did not */ \
  /* come, the voice-message choices. */ \
  P(DialerNotice, 6600, "s", "dialer") \
  P(DialerStatus, 6602, "s", "dialer") \
  P(DialerNoMatch, 2050, "ssss", "dialer") \
  P(DialerVoiceChoice, 2052, "s", "dialer") \
  P(DialerRecordChoice, 2053, "s", "dialer") \
  /* ENTRY's set-up and close-down: a word it does not know, the telephone */ \
  /* road not there yet, a data file without cases, the replay's variant, */ \
  /* its lists and case numbers, the case ranges, the totals of mode */ \
  /* TOTALS; TESTMODE without a test data name. */ \
  P(EntryWord, 5013, "s", "ENTRY") \
  P(TelephoneNotYet, 5014, "", "ENTRY") \
  P(EntryNoCases, 5015, "s", "ENTRY") \
  P(ReplayVariant, 1980, "", "ENTRY") \
  P(ReplayQuestions, 1909, "", "ENTRY") \
  P(ReplayLists, 2096, "", "ENTRY") \
  P(ReplayNone, 5016, "", "ENTRY") \
  P(ReplayCases, 1979, "ss", "ENTRY") \
  P(ReplayCasesBad, 5190, "s", "ENTRY") \
  P(ReplayFilterBad, 5191, "ss", "ENTRY") \
  P(ReplayDropped, 5192, "ss", "replay") \
  P(ReplayFailed, 5193, "ss", "replay") \
  P(ReplayNotStored, 5194, "s", "replay") \
  P(ReplayHeaderFalse, 5351, "ss", "replay") \
  P(ReplayDone, 5195, "ssss", "replay") \
  P(RerunRewrite, 5353, "s", "ENTRY") \
  P(RerunDone, 5354, "ssss", "replay") \
  P(ReplayRange, 5017, "ss", "ENTRY") \
  P(CaseRange, 5018, "ss", "ENTRY") \
  P(EntryTotals, 920, "sss", "ENTRY") \
  P(EntryJobRepaired, 5180, "s", "ENTRY") \
  P(RerunRange, 1987, "ssssss", "ENTRY") \
  P(RerunRangeBad, 5181, "ss", "ENTRY") \
  P(RerunQuestions, 1988, "s", "ENTRY") \
  P(RerunLists, 1993, "s", "ENTRY") \
  P(RerunJumps, 1990, "s", "ENTRY") \
  P(TestNameEmpty, 5019, "", "TESTMODE")
// clang-format on

#define ZQ_PANEL_CONSTANT(name, message, kinds, caller) inline constexpr PanelCall kPanel##name{message, kinds, caller};
ZQ_PANEL_CALLS(ZQ_PANEL_CONSTANT)
#undef ZQ_PANEL_CONSTANT

// All of them, for the check and for the lookups by number.
#define ZQ_PANEL_ADDRESS(name, message, kinds, caller) &kPanel##name,
inline constexpr const PanelCall* kPanelCalls[] = {ZQ_PANEL_CALLS(ZQ_PANEL_ADDRESS)};
#undef ZQ_PANEL_ADDRESS

inline std::span<const PanelCall* const> panel_calls() { return kPanelCalls; }

// The panel of a message number with the kinds given; null when there is none.
const PanelCall* panel_call_of(int message, std::string_view kinds);

}  // namespace zq
