#include "runtime/core/rtconfig.h"

namespace zq {

namespace rtconfig_detail {
RuntimeConfig g_config;
}

void rt_config_reset() { rtconfig_detail::g_config = RuntimeConfig{}; }

}  // namespace zq
