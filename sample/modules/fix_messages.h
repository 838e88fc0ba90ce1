// The texts of FIX's findings and notices (lines with %1 to %9 filled in,
// written to the work window), by their message numbers.
#pragma once

namespace zq {

constexpr int kMsgFixSubsample = 2518;     // sub-sample %1, record %2
constexpr int kMsgFixBadHead = 2142;       // a bad list head cleared: sub-sample, list, head
constexpr int kMsgFixChainCut = 2544;      // the chain cut: record, link
constexpr int kMsgFixAppended = 2545;      // sub-samples appended
constexpr int kMsgFixRepeated = 2547;      // the chain ran into itself
constexpr int kMsgFixLevel = 2515;         // sub-sample, list, level
constexpr int kMsgFixContinuation = 2546;  // record, bad continuation
constexpr int kMsgFixList = 2516;          // sub-sample, list
constexpr int kMsgFixMissingLevel = 2521;  // record, level
constexpr int kMsgFixExtraLevel = 2145;    // record, level
constexpr int kMsgFixWrongList = 2200;     // record, its list, the list it was in
constexpr int kMsgFixNotRecord = 2146;     // record, list
constexpr int kMsgFixParm = 2151;          // record
constexpr int kMsgFixTwice = 2148;         // record, list
constexpr int kMsgFixUniqueId = 2203;      // record
constexpr int kMsgFixDangling = 2147;      // record, level
constexpr int kMsgFixFallingKey = 6520;    // record, list
constexpr int kMsgFixListsDone = 2553;     // findings, orphans
constexpr int kMsgFixOrphan = 2562;        // record, list
constexpr int kMsgFixSetAside = 6521;      // record
constexpr int kMsgFixListDamaged = 2517;   // sub-sample, list
constexpr int kMsgFixNoOrphans = 2564;
constexpr int kMsgFixRelisted = 6522;      // records
constexpr int kMsgFixIndexList = 2519;     // sub-sample, list
constexpr int kMsgFixIndexFreed = 2526;    // records freed
constexpr int kMsgFixIndexDone = 6523;     // keys entered, ids given
constexpr int kMsgFixShuffled = 6524;      // sub-sample, records
constexpr int kMsgFixDeleted = 6525;       // record, list
constexpr int kMsgFixRefLine = 6526;       // what names the record
constexpr int kMsgFixMoved = 6527;         // record, list
constexpr int kMsgFixCopied = 2528;        // source record, target record
constexpr int kMsgFixCopyDone = 2530;      // records
constexpr int kMsgFixConverted = 2581;     // old record, file, new record
constexpr int kMsgFixConvertDone = 2580;   // records
constexpr int kMsgFixRequestRaw = 2801;    // a request record's physical record
constexpr int kMsgFixRequest = 2802;       // a request record's fields
constexpr int kMsgFixLine = 6514;          // a line as it stands
constexpr int kMsgFixMoveListed = 2548;    // a record the move would take

}  // namespace zq
