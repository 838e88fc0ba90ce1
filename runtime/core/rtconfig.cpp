#include "runtime/core/rtconfig.h"

namespace zq {

namespace {
RuntimeConfig g_config;
}

RuntimeConfig& rt_config() { return g_config; }
void rt_config_reset() { g_config = RuntimeConfig{}; }

}  // namespace zq
