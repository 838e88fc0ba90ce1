// A temporary installation with networking on in which sample files are
// made and opened: data path 4 (the jobs' path) is the installation itself.
#pragma once

#include <string>

#include "runtime/core/bytes.h"
#include "runtime/files/channels.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "sample/zones/zones.h"
#include "shell/core/jobs.h"
#include "shell/users/bnd.h"
#include "tests/support/sanitized.h"
#include "tests/support/station_fixture.h"

namespace zq::test {

class SampleFiles : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    capture_output();
    sample_state_reset();
    bnd_reset();
    job_state().data_path[4] = dir_ + "/";
    job_state().data_path[3] = dir_ + "/";
    zones_reset();
    skip_srand(1);
  }
  void TearDown() override {
    channels_reset();
    sample_state_reset();
    job_state_reset();
    Installation::TearDown();
  }

  // A new sample record of a sub-sample, out of every list, with its time
  // key and telephone number.
  static uint32_t new_record(SMSDesc& d, uint16_t subsample, uint32_t time, const std::string& phone) {
    SMSBlankRec(d);
    rec_put_u16(d, kRecSubsample, subsample);
    rec_put_u32(d, kRecTimeKey, time);
    rec_put_u16(d, kRecFlags, kFlagOutOfList);
    sms_section_put(d, kSecCati, phone);
    return put_dat(d, SMSAllocRec(d));
  }
  // Links a record that is out of every list, as its owner does.
  static void link(SMSDesc& d, uint32_t r, int list) {
    SMSLockExcl(d, r);
    SMSGetRec(d, r);
    SMSSubsample(d, rec_u16(d, kRecSubsample), kSubMustExist);
    SkipMoveLink(d, r, list);
    SMSUnlock(d, r);
  }
  // Takes a record out of its list and puts it into another (with a new
  // time key): false when another station has it or it is in no list.
  static bool relink(SMSDesc& d, uint32_t r, int list, uint32_t time) {
    SkipPreds preds;
    if (!SkipLockLocate(d, r, preds)) return false;
    if (!SkipUnlink(d, r, preds)) return false;
    SMSLockExcl(d, r);
    SMSGetRec(d, r);
    rec_put_u32(d, kRecTimeKey, time);
    put_dat(d, r);
    SMSSubsample(d, rec_u16(d, kRecSubsample), kSubMustExist);
    SkipMoveLink(d, r, list);
    SMSUnlock(d, r);
    return true;
  }

  // A physical record of a file as it lies on disk (empty past the end).
  static std::string physical(const std::string& file, uint32_t record, int length = 256) {
    std::string bytes = read_file(file);
    size_t at = static_cast<size_t>(record - 1) * static_cast<size_t>(length);
    return at < bytes.size() ? bytes.substr(at, static_cast<size_t>(length)) : std::string();
  }
  static uint16_t word_at(const std::string& b, size_t at) { return le_u16(b.data(), at); }
  static uint32_t long_at(const std::string& b, size_t at) { return le_u32(b.data(), at); }
  // Writes a field into the file at a physical record's offset.
  static void patch(const std::string& file, uint32_t record, size_t at, uint32_t value, int width, int length = 256) {
    std::string bytes = read_file(file);
    size_t p = static_cast<size_t>(record - 1) * static_cast<size_t>(length) + at;
    if (p + static_cast<size_t>(width) > bytes.size()) bytes.resize(p + static_cast<size_t>(width), '\0');
    le_put_uint(bytes.data(), p, width, value);
    write_file(file, bytes);
  }
};

}  // namespace zq::test
