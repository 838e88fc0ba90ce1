#include "comms/dialer/dialer.h"

namespace zq {

int dial_number(std::string_view) { return kNothingDialed; }
int modem_hangup() { return kNothingDialed; }
int modem_logoff() { return kNothingDialed; }
std::string_view dial_script_search() { return {}; }

}  // namespace zq
