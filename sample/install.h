// The sample management subsystem's install call.
#pragma once

namespace zq {

// Registers the sample modules (CONFIG, SPMERGE, SPLIST, SPFIND,
// SPBATCH, FIX, DIARY) and fills the job-activity services the shell calls.
void sample_install();

}  // namespace zq
