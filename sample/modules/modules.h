// The sample modules of this layer: JOBACT (the active-job table) and
// CONFIG (the sample-job header), SPFIND (finding records), FIX (checks,
// repairs and record tools), SPBATCH (batch updates).
#pragma once

namespace zq {

void jobact_register();
void config_register();
void spfind_register();
void fix_register();
void spbatch_register();

}  // namespace zq
