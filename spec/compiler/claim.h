// The claim on changing a job's compiled questionnaire: a lock only one
// station holds, taken without waiting, and a semaphore beside it whose
// value is the holder's station number, so that a station refused can name
// it. VALQUES holds it while it compiles, IREDIT while it corrects texts in
// place, so that neither writes a file the other is replacing.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

class CompileClaim {
 public:
  CompileClaim() = default;
  ~CompileClaim();
  CompileClaim(const CompileClaim&) = delete;
  CompileClaim& operator=(const CompileClaim&) = delete;
  // Takes the claim on the compiled questionnaire's base file (its host
  // path): false, the holder's station said (message 4707), when another
  // station holds it. Without the network layer there is no other station.
  bool take(const std::string& path);

 private:
  std::string source_;
  int connection_ = 0;
  bool held_ = false;
  uint32_t semaphore_ = 0;
};

}  // namespace zq
