#include "shell/panels/panel_calls.h"

namespace zq {

const PanelCall* panel_call_of(int message, std::string_view kinds) {
  for (const PanelCall* c : panel_calls())
    if (c->msg == message && kinds == c->vars) return c;
  return nullptr;
}
namespace {
constexpr const PanelCall* kCalls[] = {
    &kPanelFindField, &kPanelSearchNotice, &kPanelAbout, &kPanelAboutServer, &kPanelAboutClose,
    // The shell.
    &kPanelPressKey, &kPanelFileMissing, &kPanelTableSpecEmpty, &kPanelQuestionnaireEmpty,
    &kPanelQuestionnaireVersion, &kPanelQuestionnaireNotCompiled, &kPanelLoadingLayer, &kPanelNotTextSetting,
    &kPanelNotNumberSetting, &kPanelNotFlagSetting, &kPanelNotSettingsFile, &kPanelTextCut,
    &kPanelPrinterFileEmpty, &kPanelParameter, &kPanelUnevenRange, &kPanelMenuTooLong, &kPanelCaretLoop,
    &kPanelNoMacros, &kPanelAskModule, &kPanelNoCommandFile, &kPanelModuleRefused, &kPanelNotAvailable,
    &kPanelMainScreen, &kPanelNoTableSpec, &kPanelSampleSpec, &kPanelTableSpec, &kPanelBottomBox,
    &kPanelJobs, &kPanelJobKeys, &kPanelJobListFull, &kPanelJobName, &kPanelBadJobName, &kPanelNewJob,
    &kPanelChangeJob, &kPanelNamesCut, &kPanelNoPrinting, &kPanelTableSpecs, &kPanelNewTableSpec,
    &kPanelBadSpecLetter, &kPanelReplaceSpec, &kPanelNoJob,
    // The run time's screens.
    &kPanelLockNotice, &kPanelLockFailure, &kPanelRecordLocked, &kPanelRecordFarOut, &kPanelRenameFailed,
    &kPanelBreakOff, &kPanelServerNotAttached, &kPanelNoSuchQueue, &kPanelCaptureRefused,
    &kPanelCaptureFailed, &kPanelSpoolKept, &kPanelSpoolName,
    // The journal.
    &kPanelNoLocalServer,
    // The sample files.
    &kPanelSmsChainLoop, &kPanelSmsNoAllocation, &kPanelSmsReadType, &kPanelSmsWriteType, &kPanelSmsBadLink,
    &kPanelSmsBadList, &kPanelSmsUnlockNotHeld, &kPanelSmsLockTwice, &kPanelSmsFreeType, &kPanelSmsSections,
    &kPanelSmsHeader, &kPanelSmsFreeList, &kPanelSmsVersion, &kPanelSmsSectionNumber, &kPanelSmsKind,
    &kPanelSmsShortRecord, &kPanelSmsConvert, &kPanelSmsTraceStack, &kPanelSmsLockLeft, &kPanelSmsLockTable,
    // The case data file and the filter language.
    &kPanelDataFileInUse, &kPanelDataAccessRefused, &kPanelDataBeingChanged, &kPanelDataLength,
    &kPanelChainShort, &kPanelChainKind, &kPanelCaseMismatch, &kPanelRewriteMode, &kPanelRewriteRefused,
    &kPanelRecordLength, &kPanelCaseMissing, &kPanelNoCases, &kPanelChainBackLink, &kPanelChainBroken,
    &kPanelCaseOutOfReach, &kPanelChainLoop, &kPanelIndexBad, &kPanelDataHeaderBad, &kPanelFilterOpsCollide,
};
}  // namespace

std::span<const PanelCall* const> panel_calls() { return kCalls; }

}  // namespace zq
