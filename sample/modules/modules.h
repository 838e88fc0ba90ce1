// The sample modules of this layer: JOBACT (the active-job table) and
// CONFIG (the sample-job header), SPFIND (finding records).
#pragma once

namespace zq {

void jobact_register();
void config_register();
void spfind_register();

}  // namespace zq
