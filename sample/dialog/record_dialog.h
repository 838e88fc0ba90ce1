// The sample-record dialog: one sample record shown on a panel and, in
// change mode, its call fields and sections edited and written back, every
// change logged (the station's log file, the record's change records and
// change texts) and the record's quota cells counted again. SPFIND and the
// supervisor's console open it; the caller holds the record's lock and has
// taken it out of its list before a change, and links it back afterwards.
//
// The working copy (RecordWork) holds what the panel edits; loading and
// saving are apart from the screen, so that a save can be made and checked
// without one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sample/files/smsfile.h"

namespace zq {

struct QdtHandle;

// Bits of the change mask; line n of message 2458 labels bit n.
constexpr uint32_t kChangeList = 1u << 0, kChangeSubStatus = 1u << 1, kChangeGroup = 1u << 2,
                   kChangeGroup2 = 1u << 3, kChangeCounters = 1u << 4, kChangeOperator = 1u << 6,
                   kChangeMarks = 1u << 7, kChangeSubsample = 1u << 8, kChangeCount = 1u << 9,
                   kChangeTimeKey = 1u << 11, kChangeTime2 = 1u << 12, kChangeAttr = 1u << 14,
                   kChangeCati = 1u << 15, kChangeQuota = 1u << 16, kChangeAppt = 1u << 17,
                   kChangeComm = 1u << 18;
constexpr int kMsgChangeLabels = 2458;
constexpr int kMsgParmLabels = 2838;

// The numeric call fields the panel edits, in the order of their bits.
constexpr int kCallFields = 8;
// Job flag: a record whose long 150 is 0 keeps its reference in long 130.
constexpr uint16_t kJobFlagReference130 = 0x0002;
constexpr int kRecReference = 150, kRecReference2 = 130, kRecCounters = 110, kCounterBytes = 18;
constexpr int kRecWord168 = 168;

// PARM_ items the dialog reads and writes.
constexpr uint16_t kParmEvents = 3, kParmChanges = 18, kParmChangeTexts = 19;

struct RecordWork {
  uint32_t record = 0;
  std::string stored;                      // the record as read
  std::array<std::string, 10> sections{};  // 1 to 9 as read, then edited
  std::array<int32_t, kCallFields> fields{};
  std::array<int32_t, kCounterBytes> counters{};
  std::string time_key, time2;             // 'hh:mm dd/mm/yy'; the key in the zone's time
  int32_t zone_offset = 0;
  int32_t reference = 0;
  std::string phone, zone;                 // the first CATI_ field and its zone's name
  uint16_t job_flags = 0;
};

// A time as the dialog shows it ("" for 0), and read back (0 for "").
std::string dialog_time_text(uint32_t time);
uint32_t dialog_time_value(const std::string& text);

// The descriptor's current record as the working copy (the record string
// is left blanked, its fixed part kept): false when it cannot be read.
bool record_work_load(SMSDesc& d, uint32_t record, RecordWork& w);

// What the save needs beside the working copy.
struct RecordSaveContext {
  QdtHandle* qdt = nullptr;   // the case data file, for the quota recount
  int user = 0;               // the signed-on user
  std::string user_name;
  uint32_t now = 0;
  bool change_texts = false;  // setting ChangeTexts
  std::string log_path;       // the station's log file; empty: none
};
// Compares the working copy with the stored record, logs and writes it:
// the change mask (0 when nothing changed; the record is written all the
// same, with its sections as they were).
uint32_t record_work_save(SMSDesc& d, RecordWork& w, const RecordSaveContext& c);
// The search indexes of the telephone section's fields (those with a name,
// but an index that only marks a changed number) given the changed fields
// of a save: the old number out, the new one in.
void record_numbers_index(SMSDesc& d, uint32_t record, const std::string& was, const std::string& now);

// The shown lines of the record's PARM_ items (view mode): item number,
// ':' and the value, hexadecimal 16 bytes to a line for binary items.
std::vector<std::string> parm_listing(const std::string& parm);
// Item n (1 to 21) is shown by the parameter editor; its kind (0 binary,
// 1 text).
bool parm_item_shown(int n);
int parm_item_kind(int n);
std::string parm_get(const std::string& parm, uint16_t item);
std::string parm_set(const std::string& parm, uint16_t item, const std::string& data);

// The labels of a change mask's set bits.
std::vector<std::string> change_labels(uint32_t mask);

// The dialog: the change mask (0 in view mode, when nothing changed or
// when the job's case data file cannot be opened). qdt null: the dialog
// opens the current job's case data file itself and closes it.
uint32_t SampleRecordDialog(SMSDesc& d, QdtHandle* qdt, uint32_t record, bool change);

}  // namespace zq
