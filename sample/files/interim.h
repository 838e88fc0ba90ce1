// The sample management's entries in the program.
#pragma once

namespace zq {

// Registers the sample modules (VALSMS, CONFIG, SPMERGE, SPLIST, SPFIND,
// SPBATCH, FIX, DIARY) and the sample services the shell calls.
void sample_register();

}  // namespace zq
