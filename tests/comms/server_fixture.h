// A temporary installation with one active job (JOB1 in slot 1): its sample
// file and schedule made by code, a server context opened on it, the clock
// standing at Monday 15 July 2024 10:00, and the random source seeded. The
// tests write a station's request records and serve them through the
// server's dispatcher as a picked request would be.
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "casedata/filter/filter.h"
#include "comms/schedule/vsm.h"
#include "runtime/files/channels.h"
#include "runtime/files/msgfile.h"
#include "sample/quota/quota.h"
#include "comms/server/server.h"
#include "comms/server/server_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/net/netshell.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "sample/lists/skiplist.h"
#include "shell/journal/journal.h"
#include "tests/casedata/filter_fixture.h"
#include "tests/sample/sample_fixture.h"
#include "tests/support/fixed_clock.h"

namespace zq::test {

constexpr const char* kJob = "JOB1";
// A day slot on weekdays and an evening one, delays and limits.
constexpr const char* kSchedule =
    "VSM JOB1\n"
    "group 1 tries 6 calls 10 outofslot 2:00 busy 0:10 noanswer 1:00 aftertries 4:00\n"
    "slot days Mon-Fri class 1 next 2 from 9:00 to 17:30 tries 3 recall 0:30\n"
    "slot days Mon-Fri class 2 next 1 from 17:30 to 21:00\n"
    "timing early 0:15 reserve 0:30 late 2:00 look 1:00\n";

class ServerCases : public SampleFiles {
 protected:
  void SetUp() override {
    SampleFiles::SetUp();
    clock_ = std::make_unique<FixedClock>(local_seconds(2024, 7, 15, 10, 0));
    JobState& j = job_state();
    for (int p : {1, 2, 4, 8}) j.data_path[p] = dir_ + "/";
    j.job_name = kJob;
    job_kinds_derive();
    rt_config().station = kServerStation;
    qdt_state().quiet = true;
    ASSERT_TRUE(filter_ops_use(test::default_ops()));
    int ch = OPEN(vec_copy(std::string(ZQ_BUILD_DIR) + "/demo/ZQMSG.BIN"), 'B', 1);
    msg_load(ch, vec_copy("ENGLISH"));
  }
  void TearDown() override {
    ServerCloseJobs(c_, false);
    clock_.reset();
    msg_shutdown();
    SampleFiles::TearDown();
  }

  static constexpr int kServerStation = 50, kClient = 7, kOperator = 3;

  // The job's files: the schedule (text form) and the sample's header
  // flags; then the server opens the job.
  void open_job(const std::string& schedule = kSchedule, uint16_t flags = 0) {
    VsmSpec spec;
    ASSERT_EQ(vsm_from_text(schedule, spec), "");
    write_file(path(std::string(kJob) + ".VSM"), vsm_bytes(spec));
    SMSDesc d;
    ASSERT_EQ(SMSOpen(d, kJob, false), 1);
    set_flags(d, flags);
    SMSClose(d);
    SMSDesc q;
    ASSERT_EQ(comms_open(q, kCommsStations), 1);
    ActiveJobTable t;
    t[1] = ActiveJob{kJob, "", 'A'};
    ActiveJobSave(q, t);
    comms_close(q);
    ASSERT_NE(ServerOpenJobs(c_, false), 0u);
    ASSERT_TRUE(ServerSelectJob(c_, 1));
  }
  static void set_flags(SMSDesc& d, uint16_t flags) {
    SMSLockExcl(d, 1);
    sms_raw_read(d, 1);
    le_put_u16(d.buffer(), kHdrFlags, flags);
    sms_raw_write(d, 1);
    SMSUnlock(d, 1);
  }
  static void write_file(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }

  SMSDesc& sample() { return *c_.sample; }

  // A sub-sample of the job with its weights and group.
  void subsample(uint16_t id, int16_t fixed_weight, uint16_t group = 1) {
    SMSDesc& d = sample();
    uint32_t r = SMSSubsample(d, id, kSubCreate);
    sms_raw_read(d, r);
    le_put_u16(d.buffer(), kSubWord148, group);
    le_put_u16(d.buffer(), kSubWord150, static_cast<uint16_t>(fixed_weight));
    sms_raw_write(d, r);
    SMSReadSubsamples(d, false);
  }

  // A record in a list of a sub-sample, with its time key, owner and flags.
  uint32_t record(uint16_t sub, int list, uint32_t key, const std::string& phone, uint16_t owner = 0,
                  uint16_t flags = 0) {
    SMSDesc& d = sample();
    SMSSubsample(d, sub, kSubCreate);
    d.rec.assign(static_cast<size_t>(d.fixed), '\0');
    uint32_t r = new_record(d, sub, key, phone);
    SMSLockExcl(d, r);
    SMSGetRec(d, r);
    rec_put_u16(d, kRecOperator, owner);
    rec_put_u16(d, kRecFlags, static_cast<uint16_t>(flags | kFlagOutOfList));
    put_dat(d, r);
    index_add(d, 0, phone, r);
    SkipMoveLink(d, r, list);
    SMSUnlock(d, r);
    return r;
  }
  uint32_t minutes(int m) { return static_cast<uint32_t>(clock_->at.seconds + 60 * m); }

  // Station 7 as a process that signed on as a user and holds its presence.
  pid_t client_there(int user) {
    Signal up;
    pid_t p = station(kClient, [&] {
      net_user_number_set(static_cast<uint16_t>(user));
      SMSDesc q;
      comms_open(q, kCommsStationMode);
      up.notify();
      pause();
      return 0;
    });
    up.wait();
    return p;
  }

  // A client's request record written as a station writes it.
  static void write_request(ServerContext& c, int client, int task, int value, uint32_t rec,
                            const std::vector<std::pair<int, std::string>>& sections) {
    SMSDesc& q = c.comms;
    acess_q(q, 0, 2, client, task, 0, 0);
    uint32_t number = rec_u32(q, kReqNumber);
    SMSBlankRec(q);
    rec_put_u32(q, kReqNumber, number + 1);
    rec_put_u32(q, kReqRecord, rec);
    for (auto& [n, text] : sections) sms_section_put(q, n, text);
    acess_q(q, 0, 1, client, task, 0, value);
  }
  // The client joined with the operator and the sub-sample chosen; its
  // request served as a server that picked it. The answer's code.
  static int serve_request(ServerContext& c, int client, int task, uint16_t subsample) {
    c.client_slot = 1;
    c.operator_number = kOperator;
    c.client_subsample = subsample;
    ServerRequest(c, client, task);
    acess_q(c.comms, 0, 2, client, task, 0, 0);
    return static_cast<int16_t>(rec_u16(c.comms, kReqResult));
  }
  void request(int task, int value, uint32_t rec, std::initializer_list<std::pair<int, std::string>> sections = {}) {
    write_request(c_, kClient, task, value, rec, sections);
  }
  int serve(int task, uint16_t subsample = 0) { return serve_request(c_, kClient, task, subsample); }
  uint32_t answered_record() { return rec_u32(c_.comms, kReqRecord); }
  std::string answer_section(int n) {
    std::string s;
    SMSFileRec(c_.comms, n, s);
    return s;
  }
  int next_record(uint16_t subsample = 0) {
    request(kTaskNextRecord, 0, 0);
    return serve(kTaskNextRecord, subsample);
  }
  // A sample record's list byte, flags and sub-sample as the file has them.
  int list_of(uint32_t r) {
    SMSGetRec(sample(), r);
    return static_cast<unsigned char>(sample().rec[kRecList]);
  }
  uint16_t flags_of(uint32_t r) {
    SMSGetRec(sample(), r);
    return rec_u16(sample(), kRecFlags);
  }

  // The events of the job's journal of a class.
  std::vector<TraEvent> events(int event_class) {
    std::vector<TraEvent> out;
    TraFile f;
    tra_attach(f, kJob);
    uint32_t next = tra_next_record(f);
    for (uint32_t r = 2; r < next; ++r) {
      TraEvent e;
      if (tra_read(f, r, e) && e.event_class == event_class) out.push_back(e);
    }
    tra_close(f);
    return out;
  }

  std::unique_ptr<FixedClock> clock_;
  ServerContext c_;
};

}  // namespace zq::test
