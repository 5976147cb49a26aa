// Whole layout scripts on arbitrary bytes, interpreted into a fresh editor: every line kind may
// create, nest and link objects; nothing may crash, overrun or loop.
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewScriptReader.h"
#include "gui/AM_View_Interface.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    AM_View_Interface viewInterface;
    auto* manager = new AM_ViewMan(&viewInterface, nullptr, nullptr);
    manager->initialize();
    const AM_Rect all{0, 0, 400, 300};
    if (AM_ViewControl* top = manager->createControl("Pane", &all)) {
        top->setName("top");
        manager->registerControl(top, nullptr);
    }
    AM_ViewScriptReader reader(*manager);
    reader.interpret(text.data(), static_cast<int32_t>(text.size()), (size & 1) != 0);
    manager->beforeDelete();
    delete manager;
    return 0;
}
