/*
 * Keeps PRINT's one state; a reset restores defaults, references stay valid.
 */
#include "tab/print/print_state.h"

namespace zq {

namespace {
TablePrintState g_table_print;
}  // namespace

TablePrintState& table_print() { return g_table_print; }
void table_print_reset() { g_table_print = TablePrintState{}; }

}  // namespace zq
