// The catalogue of numbered run-time errors: each error's name, its number
// and the kinds of the arguments it is raised with, in order ('i' an
// integer, 's' a text, 'p' a pointer made by ErrArg::pointer). Its wording
// is a text of ZQERR.DOC (data/errors/*.txt, joined by the build), a format
// whose conversions take those arguments.
//
// A name is a typed constant: fatal_error(kErrSystemFile, path) compiles
// only with the number of arguments of the kinds its line gives, and
// fatal_error takes no bare number. A negative number is raised as written
// and its text is found by the number's absolute value.
//
// To add an error (any subsystem): write its text under "ERR <number>" in
// the subsystem's file of data/errors (a new subsystem starts its own
// NN-name.txt), then one line E(Name, number, "kinds") in the subsystem's
// section below, the kinds those of the text's conversions (%d %u %x %ld
// %c: i, %s %Fs: s, %p %Fp: p), and raise it as fatal_error(kErr<Name>,
// ...). tests/tools/error_texts_test.cpp checks every line against its text
// and every call against its line.
#pragma once

#include <cstddef>

namespace zq {

// The argument kinds of an error as a compile-time text ("ssi").
template <size_t N>
struct ErrKinds {
  char kind[N] = {};
  constexpr ErrKinds(const char (&text)[N]) {
    for (size_t i = 0; i < N; ++i) kind[i] = text[i];
  }
  constexpr size_t size() const { return N - 1; }
};

// An error's number, typed by the kinds of its arguments.
template <ErrKinds K>
struct ErrorNumber {
  int number;
};

// One line of the catalogue, for the checks.
struct ErrorName {
  int number;
  const char* name;   // the constant's name, "kErr" + Name
  const char* kinds;
};

// clang-format off
#define ZQ_RUN_TIME_ERRORS(E) \
  /* ---- The run time and the subsystems above it (00-core.txt) ---- */ \
  E(ValueTableZero, 1, "") \
  E(ResultsTooManyQuestions, 2, "ii") \
  E(MenuChoicesFull, 3, "") \
  E(MenuLinesFull, 4, "") \
  E(SystemFile, 6, "s") \
  E(UnknownServer, 8, "ss") \
  E(RenameMapDrive, 10, "si") \
  E(TableFull, 11, "si") \
  E(RenameRestoreDrive, 12, "si") \
  E(LoopFieldCharacter, 13, "") \
  E(CannotGoOn, 14, "s") \
  E(Rename, 15, "ssi") \
  E(CodeBeyondHighest, 16, "") \
  E(TableSpecWithoutEnd, 17, "") \
  E(QuestionRefBeyond, 18, "") \
  E(NoRecordBuffer, -26, "") \
  E(FormLongerThanWindow, 36, "i") \
  E(AskSequenceRange, -42, "") \
  E(CodeLabelTooLong, 43, "") \
  E(FrequencyDecimals, 44, "") \
  E(PercentDecimals, 45, "") \
  E(CodeLabelMissing, 46, "") \
  E(QuestionnaireUnusable, -50, "") \
  E(TabFarMemory, 54, "i") \
  E(ColumnBoundaries, 55, "") \
  E(StubLabels, 56, "") \
  E(ComputedExpressionText, 57, "") \
  E(TableWithoutNewPage, 63, "") \
  E(SpecialLabelNumber, 65, "") \
  E(TableTextTooLong, 68, "") \
  E(FileNotOpen, 69, "si") \
  E(NumberToStringLetter, 71, "i") \
  E(StringToNumberLetter, 72, "i") \
  E(WindowSaveMemory, 74, "") \
  E(FormatLetter, 75, "ssi") \
  E(Open, 76, "ss") \
  E(FieldsTooLong, 77, "i") \
  E(FieldOutsideString, 80, "si") \
  E(TextWrite, 91, "s") \
  E(TaggedItemShort, 92, "") \
  E(SemOpen, 98, "si") \
  E(SemExamine, 99, "ii") \
  E(SemClose, 100, "ii") \
  E(OldServer, 101, "") \
  E(UnbufferedNetworkFile, 102, "") \
  E(WindowNotOpen, 103, "i") \
  E(WindowNumber, 104, "ii") \
  E(ServerRecordBelow10, 107, "") \
  E(CallEndRecordBelow10, 108, "") \
  E(CallReportRecordBelow10, 109, "") \
  E(ResumedRecordBelow10, 110, "") \
  E(TooManyHeaps, 111, "i") \
  E(NoFreeWindow, 112, "iiiis") \
  E(CaptureFlags, 114, "i") \
  E(FieldPictureClass, 115, "") \
  E(WindowOffScreen, 116, "iiii") \
  E(DerivedHeaderDamaged, 117, "") \
  E(TextSlotsFull, -119, "is") \
  E(NumberSlotsFull, -120, "is") \
  E(SequenceGroups, 122, "") \
  E(PrintControlLines, 123, "s") \
  E(QuestionItems, 126, "") \
  E(QuotaTexts, 128, "is") \
  E(StationInUse, 130, "i") \
  E(StationLimit, 131, "i") \
  E(OverlayLoops, 132, "") \
  E(ConditionQuestions, 141, "") \
  E(ValueCodesStart, 143, "") \
  E(QuotaTableLine, 146, "ss") \
  E(NoTables, 147, "") \
  E(PageWidth, 152, "iii") \
  E(ResultsRecordMissing, 153, "") \
  E(SubtotalLevels, 154, "") \
  E(TableMatrixMemory, 155, "i") \
  E(QLineMissing, 156, "") \
  E(ValueBlocks, 157, "") \
  E(ConstructionLine, 158, "") \
  E(IncludeNotStarted, 168, "") \
  E(IndexBeyondLimit, 169, "ii") \
  E(QuestionnaireRecordRange, 171, "") \
  E(QuestionListOption, 172, "s") \
  E(CardNumberWidth, 174, "") \
  E(CodeNotInList, 175, "s") \
  E(CodeListPosition, 176, "") \
  E(GridTooWide, 179, "") \
  E(ListNotClosed, 181, "s") \
  E(ValueListNotClosed, 182, "iiis") \
  E(FieldTableQuestion, 183, "i") \
  E(PathStackSegments, 184, "") \
  E(OpenFormFields, 186, "") \
  E(FileHeader, 188, "si") \
  E(CommsVersion, 192, "") \
  E(StationNumberLimit, 194, "ii") \
  E(NoTimeZone, 200, "") \
  E(SampleVersion, 201, "s") \
  E(SampleLocksFull, 202, "") \
  E(SampleNewer, 203, "s") \
  E(SampleAllocate, 204, "s") \
  E(SampleRecordShort, 205, "ss") \
  E(SampleSection, 206, "si") \
  E(BadRequest, 207, "iiii") \
  E(RecordList, 208, "ii") \
  E(SubsampleLink, 209, "i") \
  E(SubsampleMissing, 210, "is") \
  E(SemSignal, 211, "i") \
  E(SemWait, 212, "i") \
  E(OverlayMissing, 213, "s") \
  E(BatchFields, 220, "") \
  E(BitSetCreate, 221, "") \
  E(BitSetNotOpen, 222, "i") \
  E(DataFileOpen, 224, "s") \
  E(FileLines, 225, "s") \
  E(NoTempName, 229, "s") \
  E(PatternKeyPieces, 230, "") \
  E(HeapRequest, 231, "iii") \
  E(RecordFarOut, 232, "is") \
  E(UserRegisterDamaged, 233, "siii") \
  /* ---- Heaps (010-heaps.txt) ---- */ \
  E(OutOfMemory, 82, "si") \
  /* ---- Strings (10-strings.txt) ---- */ \
  E(FarString, 7, "ip") \
  E(MidFromZero, 79, "ii") \
  E(StringGrow, 83, "si") \
  E(StringShrink, 84, "si") \
  E(NearArray, 85, "i") \
  E(FarBlock, 86, "i") \
  E(MidStatement, 88, "ii") \
  E(InstrPosition, 89, "i") \
  E(SearchPosition, 90, "i") \
  E(JoinTooMany, 189, "") \
  E(OneCharStrings, 190, "i") \
  E(StringHandles, 191, "i") \
  E(RepeatMemory, -27, "i") \
  /* ---- The network layer (20-net.txt) ---- */ \
  E(NetFiles, 240, "ss") \
  E(NoConnection, 241, "i") \
  E(HeldLocksFull, 242, "is") \
  E(TtsBegin, 243, "s") \
  E(TtsEnd, 244, "s") \
  E(Journal, 245, "s") \
  E(WriteUnprotected, 246, "ss") \
  E(NotApplied, 247, "ss") \
  E(LockCircle, 420, "issi") \
  /* ---- The screen (30-screen.txt) ---- */ \
  E(ScriptExhausted, 260, "s") \
  /* ---- The run time's services: printers (40-rtsvc.txt) ---- */ \
  E(PrinterNoAnswer, 281, "si") \
  E(SerialPrinterPort, 282, "isi") \
  E(SerialPrinterBaud, 283, "i") \
  E(PrinterInitMissing, 284, "s") \
  E(PrinterInitLine, 285, "si") \
  /* ---- Files (50-files.txt) ---- */ \
  E(Close, 70, "siiiis") \
  E(RandomAccess, 73, "ssiiiiis") \
  E(RecordOutOfRange, 78, "sis") \
  E(NoFieldBuffer, 81, "ss") \
  /* ---- The shell: start-up, settings, forms (60-shell.txt) ---- */ \
  E(SettingsFileDamaged, 290, "s") \
  E(NoMessageFile, 291, "s") \
  E(InputEnded, 292, "s") \
  /* ---- Screen forms (70-panels.txt) ---- */ \
  E(PanelVarKind, 270, "iiss") \
  E(PanelVarMissing, 271, "iii") \
  E(PanelVarsLeft, 272, "iii") \
  E(PanelCallKinds, 273, "isss") \
  E(MessageMissing, 274, "si") \
  /* ---- The compiled questionnaire (80-spec.txt) ---- */ \
  E(QuestionnaireDamaged, 300, "ss")
// clang-format on

#define ZQ_ERROR_CONSTANT(name, number, kinds) inline constexpr ErrorNumber<kinds> kErr##name{number};
ZQ_RUN_TIME_ERRORS(ZQ_ERROR_CONSTANT)
#undef ZQ_ERROR_CONSTANT

// Every error of the catalogue.
#define ZQ_ERROR_NAME(name, number, kinds) ErrorName{number, "kErr" #name, kinds},
inline constexpr ErrorName kErrorNames[] = {ZQ_RUN_TIME_ERRORS(ZQ_ERROR_NAME)};
#undef ZQ_ERROR_NAME

}  // namespace zq
