// What the parts of the field transfer share: the run, its log, and the
// adding of one case to the job's data file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "export/transfer/transfer.h"

namespace zq {

struct ExportFile;
struct QdtHandle;

struct TransferRun {
  const TransferChoice& c;
  TransferResult& r;
  QdtHandle* h = nullptr;      // the job's data file (null while command files run)
  int count = 0;               // the questionnaire's questions
  long next = 0;               // the next number from the first case number
  // The file being taken in: its host path, whether all of it was taken
  // (else it is not renamed), the file its cases are kept aside in.
  std::string file;
  bool whole = true;
  std::unique_ptr<ExportFile> kept;
  std::string kept_path;
  std::vector<int> kept_questions;
  TransferRun(const TransferChoice& choice, TransferResult& result);
  ~TransferRun();
};

// A line of the job's transfer log (.CMT in the data directory), after the
// time.
void transfer_log(const std::string& line);
std::string transfer_file_name(const std::string& path);

// Adds one case (answers[1 .. count] with their end marks) of the file
// under its own number or the next from the first case number; kind is
// its case status. A case left out by the mask is passed over; one the
// job cannot take, or whose number the job holds, is said (kept aside in
// the second case) and the file is then not whole.
void transfer_add_case(TransferRun& t, long own, int kind, std::vector<std::string>& answers);

// The kinds of file.
void transfer_qdt(TransferRun& t);
void transfer_qin(TransferRun& t);
void transfer_seq(TransferRun& t);
void transfer_samples(TransferRun& t);
void transfer_journal(TransferRun& t);
void transfer_commands(TransferRun& t);

}  // namespace zq
