#include "shell/core/neighbours.h"

namespace zq {

namespace {
NeighbourServices g_neighbours;
}

NeighbourServices& neighbours() { return g_neighbours; }
void neighbours_reset() { g_neighbours = NeighbourServices{}; }

}  // namespace zq
