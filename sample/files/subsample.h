// Sample files and their sub-samples. A job's sample is the file named
// after the job with the extension .SMS (kind 1 of the record layer), in the
// jobs' data path.
//
// Records of a sample file:
//   1        the header (smsfile.h)
//   2 to 9   the file's own, made zero when the file is made
//   3        sub-sample 0 and the start of the sub-sample chain
//   5        the descriptors of the search indexes (textindex.h)
//   10 on    sample records, list heads, index entries and further
//            sub-samples, in the order they were allocated; a new file has
//            sub-sample 256 in record 10 and its next new record is 11
//
// Sub-sample record (a raw physical record, read and written whole):
//     0  2  type word 16 (record 3 of a new file has 0)
//     2  4  next sub-sample record; 0 ends the chain
//     6 136 heads of lists 0 to 33, 32-bit record numbers (0: no head yet)
//   142  2  sub-sample id (0 for record 3; the first one made is 256)
//   144  4  a 32-bit value that becomes current with the sub-sample
//   148  2  a 16-bit value
//   150  2  a 16-bit value
//   152 36  eighteen 16-bit values
//   189 20  name, filled with zero bytes or blanks
//
// The descriptor holds the chain as a directory, read at open; sub-samples
// made later by this station are added to it, those of other stations
// appear when the file is opened again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sample/files/smsfile.h"

namespace zq {

constexpr uint32_t kFirstSubsampleRecord = 3;
constexpr uint16_t kFirstMadeSubsample = 256;  // ids from here on are made by the program
constexpr int kLists = 34;

// Sub-sample record offsets.
constexpr int kSubLink = 2;
constexpr int kSubHeads = 6;
constexpr int kSubId = 142;
constexpr int kSubValue = 144;
constexpr int kSubWord148 = 148;
constexpr int kSubWord150 = 150;
constexpr int kSubValues = 152;
constexpr int kSubName = 189;
constexpr int kSubNameLength = 20;

// SMSSubsample modes.
constexpr int kSubMustExist = 0;
constexpr int kSubMayBeMissing = 1;
constexpr int kSubCreate = 2;

// SMSSubsampleList flags.
constexpr int kListNoneText = 1;     // "|F", and message 2800 + 0 when none is listed
constexpr int kListPicked = 2;       // the layout's first letter "P"
constexpr int kListUnnamed = 4;      // every sub-sample, named or not
constexpr int kListLowIdsOnly = 8;   // leaves out ids from 256 up

// Opens (or makes) the job's sample file; 1 opened, 0 refused (the reason
// reported). With lock_header the sub-sample chain must be whole (run-time
// error 209 otherwise) and the header is read under a shared lock.
int SMSOpen(SMSDesc& d, std::string_view job, bool lock_header);
int SMSOpenLocked(SMSDesc& d, std::string_view job);
void SMSClose(SMSDesc& d);

void SMSReadSubsamples(SMSDesc& d, bool strict);
// The record of sub-sample id, made current and read into the record
// buffer; 0 when it is missing (mode 1; mode 0 is run-time error 210).
uint32_t SMSSubsample(SMSDesc& d, uint16_t id, int mode);
uint32_t SMSSubsampleFirst(SMSDesc& d);
uint32_t SMSSubsampleNext(SMSDesc& d);
// The next sub-sample's record, 0 when the walk comes back to record 3.
uint32_t SMSSubsampleIter(SMSDesc& d);
// The next sub-sample (cyclically) whose list is not empty (list -1: any),
// or the stop record when the walk comes back to it.
uint32_t SMSSubsampleNextWith(SMSDesc& d, bool include_high, int list, uint32_t stop);
// The layout text of a pick list of sub-samples; the first id listed, -1
// when none is.
int SMSSubsampleList(SMSDesc& d, std::string& out, int flags);
std::string SMSSubsampleName(SMSDesc& d, uint16_t id);

// The request-queue file's working images of records 2, 4, 3, 5, 6, 7, 8.
void SMSReadBlock(SMSDesc& d, uint32_t record, std::vector<unsigned char>& out);
void SMSLoadBlocks(SMSDesc& d);
void SMSSaveBlocks(SMSDesc& d);

// The head of a list in a sub-sample record that the buffer holds.
uint32_t subsample_head(const SMSDesc& d, int list);

}  // namespace zq
