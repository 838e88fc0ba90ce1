#include "shell/core/neighbours.h"

namespace zq {

namespace {
NeighbourServices g_neighbours;
}

NeighbourServices& neighbours() { return g_neighbours; }

}  // namespace zq
