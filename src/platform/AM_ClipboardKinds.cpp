// The file kinds the system clipboard offers: the editor's formats among the CLIPBOARD targets.
#include "platform/AM_ClipboardKinds.h"

#include "platform/AM_ClipboardFormats.h"
#include "platform/x11/AM_X11Backend.h"
#include "platform/x11/AM_X11Selection.h"

namespace AM_Win {

std::optional<std::set<int32_t>> systemClipboardKinds() {
    AM_X11::Backend* backend = AM_X11::Backend::instance();
    if (!backend) return std::nullopt;
    std::set<int32_t> kinds;
    const auto targets =
        backend->service<AM_X11::Selection>().readTargetList(backend->atom("CLIPBOARD"), CurrentTime, 1000);
    if (!targets) return kinds;
    for (const std::string& target : *targets)
        if (const FormatRow* row = rowForTarget(target)) kinds.insert(row->kind);
    return kinds;
}

} // namespace AM_Win
