// The sample modules of this layer: JOBACT (the active-job table) and
// CONFIG (the sample-job header).
#pragma once

namespace zq {

void jobact_register();
void config_register();

}  // namespace zq
