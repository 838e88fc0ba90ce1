#include "shell/panels/panel_calls.h"

namespace zq {

namespace {
constexpr const PanelCall* kCalls[] = {
    &kPanelFindField, &kPanelSearchNotice, &kPanelAbout, &kPanelAboutServer, &kPanelAboutClose,
};
}  // namespace

std::span<const PanelCall* const> panel_calls() { return kCalls; }

}  // namespace zq
