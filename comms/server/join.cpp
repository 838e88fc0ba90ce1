// A station joins its job (task 32) and leaves it (task 31).
#include <cstdlib>
#include <optional>

#include "comms/server/server_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/net/netshell.h"
#include "runtime/strings/nocase.h"
#include "sample/comms/commsfile.h"
#include "sample/files/subsample.h"

namespace zq {

namespace {

size_t entry(int n) { return static_cast<size_t>(4 * n); }

int find_job(const ServerContext& c, const std::string& name) {
  if (name.empty()) return 0;
  for (int slot = 1; slot <= kActiveJobs; ++slot)
    if (c.jobs[static_cast<size_t>(slot)].name == name) return slot;
  return 0;
}

// The operator a join names must be the user signed on at that station (a
// station where nobody signs on, in an installation without a register,
// joins as operator 1).
bool signed_on_there(const ServerContext& c, int op) {
  if (c.local_mode != 0) return true;
  int user = net_station_user(c.client);
  return user == op || (user == 0 && op == 1);
}

int refuse(ServerContext& c, int reason, uint32_t other) {
  c.comms.rec[kReqCode] = static_cast<char>(reason);
  rec_put_u32(c.comms, kReqRecord, other);
  ServerReply(c, 1, c.client, kTaskJoin, 0, kAnswerRefused);
  return kAnswerRefused;
}

// Under the lock of record 0, in a transaction of its own: the operator is
// not in use at another station, and the station is entered as joined. The
// other station, or 0. Done before the request's transaction begins: that
// one takes the journal's lock before record 0's, as every server does. A
// join served again after a server died enters the station again, alike.
int enter_station(ServerContext& c, uint16_t op, int slot) {
  SMSDesc& q = c.comms;
  int other = 0;
  SMSRawLock(q, 0);
  {
    SmsTransaction t(q);
    SMSLoadBlocks(q);
    auto& b = q.blocks;
    for (int n = 1; n < kCommsStations; ++n)
      if (n != c.client && le_u16(b[0].data(), entry(n)) == op) other = n;
    if (!other) {
      le_put_u16(b[0].data(), entry(c.client), op);
      le_put_u16(b[0].data(), entry(c.client) + 2, static_cast<uint16_t>(slot));
      le_put_u16(b[2].data(), entry(c.client), 0);
      le_put_u32(b[3].data(), entry(c.client), c.now);
      le_put_u32(b[1].data(), entry(c.client), 0);
      SMSSaveBlocks(q);
    }
  }
  SMSRawUnlock(q, 0);
  return other;
}

}  // namespace

int ServerJoin(ServerContext& c) {
  if (!request_read(c, kTaskJoin)) return refuse(c, kJoinUnknownJob, 0);
  long op = std::strtol(request_section(c, 1).c_str(), nullptr, 10);
  if (op <= 0 || op > 0xFFFD) op = 1;
  std::string job = request_section(c, 2);
  while (!job.empty() && job.back() == ' ') job.pop_back();
  int slot = find_job(c, job);
  if (!slot) return refuse(c, kJoinUnknownJob, 0);
  if (!signed_on_there(c, static_cast<int>(op))) return refuse(c, kJoinNotSignedOn, 0);
  if (int other = enter_station(c, static_cast<uint16_t>(op), slot))
    return refuse(c, kJoinOperatorInUse, static_cast<uint32_t>(other));
  // The job's files are opened (and what stations gone held is put back)
  // before the join's transaction: that work locks records of its own.
  bool selected = c.jobs[static_cast<size_t>(slot)].served && ServerSelectJob(c, slot);
  effects_begin(c);
  request_blank(c);
  if (selected) {
    ServerSubsampleList(c);
    std::string parm = parm_put(request_section(c, kSecParm), 15, c.jobs[static_cast<size_t>(slot)].choice_text);
    request_section_put(c, kSecParm, parm);
    c.outcome.interviewer = static_cast<uint16_t>(op);
    server_journal(c, kTraJoin);
  }
  ServerReply(c, 1, c.client, kTaskJoin, 0, kAnswerDone);
  return kAnswerDone;
}

void ServerSubsampleList(ServerContext& c) {
  std::string names, codes, offsets;
  auto add = [&](const std::string& name, int16_t code, int32_t offset) {
    std::string n = name;
    n.resize(20, ' ');
    names += n;
    codes += static_cast<char>(code & 0xFF);
    codes += static_cast<char>((code >> 8) & 0xFF);
    int32_t m = (offset < 0 ? -offset : offset) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%c%d:%02d", offset < 0 ? '-' : ' ', m / 60, m % 60);
    offsets += offset == 0 && code == -1 ? std::string(5, ' ') : std::string(text);
  };
  if (job_flags(c) & (kJobFlagFixedWeights | kJobFlagSubsamples)) add(std::string(20, '?'), -1, 0);
  for (const SubsampleEntry& e : c.sample->dir)
    if (!e.name.empty() && e.id < kFirstMadeSubsample && e.id != 0)
      add(e.name, static_cast<int16_t>(e.id), static_cast<int32_t>(e.value));
  request_section_put(c, 1, names);
  request_section_put(c, 6, codes);
  request_section_put(c, 4, offsets);
}

// The station's entries are changed in a transaction of their own, before
// the reply's (which takes the journal's lock before record 0's): a leave
// served again after a server died finds them changed alike.
int ServerLeave(ServerContext& c) {
  SMSDesc& q = c.comms;
  uint32_t mine = 1u << (kTaskLeave - 1);
  bool waiting = false;
  SMSRawLock(q, 0);
  std::optional<SmsTransaction> t(std::in_place, q);
  SMSLoadBlocks(q);
  auto& b = q.blocks;
  uint32_t pending = le_u32(b[4].data(), entry(c.client));
  if (pending & ((1u << 30) - 1)) {
    // The station still has requests of tasks 1 to 30 to be served: the
    // leave goes back to wait for them (the server picks a leave only once
    // they are done), and nobody waits here.
    waiting = true;
    le_put_u32(b[5].data(), entry(c.client), le_u32(b[5].data(), entry(c.client)) & ~mine);
    le_put_u32(b[5].data(), entry(c.station), le_u32(b[5].data(), entry(c.station)) & ~mine);
    le_put_u16(b[2].data(), entry(c.station), 0);
  } else {
    // The station's bits go, but for the leave's own (cleared with its
    // answer) and a join's: a join pending behind the leave is the
    // station's next session, served after this one has left.
    uint32_t kept = mine | (1u << (kTaskJoin - 1));
    for (size_t k : {4u, 5u, 6u}) le_put_u32(b[k].data(), entry(c.client), le_u32(b[k].data(), entry(c.client)) & kept);
    le_put_u32(b[0].data(), entry(c.client), 0);
  }
  SMSSaveBlocks(q);
  t.reset();
  SMSRawUnlock(q, 0);
  return waiting ? 0 : kAnswerDone;
}

}  // namespace zq
