// What other programs hand the editor in a drag or on the clipboard: the wide file-list block, a
// text/uri-list, the drop description block, and offered texts read into clipboard items. Each
// must be refused or read without a read past its bytes; a block read back must build again.
#include "platform/AM_ClipboardFormats.h"
#include "platform/AM_DragDropWin.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (auto paths = AM_Win::parseFileList(bytes)) {
        auto again = AM_Win::buildFileList(*paths);
        if (!again || AM_Win::parseFileList(*again) != *paths) std::abort();
    }
    for (const auto& p : AM_Win::parseUriList(bytes))
        if (p.empty() || p.string().find('\0') != std::string::npos) std::abort();
    if (auto d = AM_Win::parseDropDescription(bytes)) (void)d->message.size();

    // Offered texts only: a file list would send the reader scanning arbitrary paths.
    AM_Win::DataObject offered;
    std::size_t cut = size / 2;
    offered.set("UTF8_STRING", std::string(bytes.substr(0, cut)));
    offered.set("text/com.tavr.preset", std::string(bytes.substr(cut)));
    offered.set("audio/x-wav", std::string(bytes));
    AM_GuiClipboard::Clipboard content;
    AM_Win::readItemFromDataObject(offered, content);
    if (content.items.size() != 1) std::abort();
    return 0;
}
