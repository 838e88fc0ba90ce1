// Services of the subsystems above the shell that the shell calls: each
// subsystem fills its entries when it registers at start-up. An entry left
// null means the service is not part of this program; callers skip it.
#pragma once

namespace zq {

struct NeighbourServices {
  // User register and rights.
  int (*UserRightsBuild)(int mode) = nullptr;  // non-zero when the user may use the job
  void (*bnd_open)() = nullptr;
  void (*bnd_close)() = nullptr;
  // Station screen sharing.
  void (*screen_share_attach)(int station) = nullptr;
  void (*screen_share_detach)(int station) = nullptr;
};

NeighbourServices& neighbours();

}  // namespace zq
