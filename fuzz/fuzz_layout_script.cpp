// Whole layout scripts on arbitrary bytes, interpreted into a fresh editor: every line kind may
// create, nest and link objects, include the scripts of a small Scripts folder (one includes
// itself, one leaves the folder) and name alternatives and themes; nothing may crash, overrun or
// loop. Odd inputs are then saved and the saved script read back into a new root control.
#include "gui/AM_ViewControl.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void writeScript(const std::filesystem::path& file, const char* text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Under the run's own home folder, made on the first input.
const std::string& scriptsFolder() {
    static const std::string folder = [] {
        const char* home = std::getenv("HOME");
        const std::filesystem::path scripts = std::filesystem::path(home ? home : ".") / "Scripts";
        writeScript(scripts / "Part.txt", "CONTROL type='Pane' name='part' parent='root'\n"
                                          "COLOUR name='partColour' rgba='ff00ffff'\n");
        writeScript(scripts / "Self.txt", "INCLUDE filename='Self.txt'\nINCLUDE filename='Part.txt'\n");
        writeScript(scripts / "Theme.txt",
                    "ALTERNATIVE filename='Part.txt' name='part'\nTHEME name='part'\n");
        return scripts.string();
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    AM_View_Interface viewInterface;
    auto* manager = new AM_ViewMan(&viewInterface, nullptr, nullptr);
    manager->initialize();
    manager->setPath(AM_ViewMan::kPathScripts, scriptsFolder().c_str());
    const AM_Rect all{0, 0, 400, 300};
    if (AM_ViewControl* top = manager->createControl("Pane", &all)) {
        top->setName("top");
        manager->registerControl(top, nullptr);
        top->setScriptPersistent(false);
        manager->setEditRootPane(top);
        manager->createRootControl();
    }
    manager->setSkinEditing((size & 4) != 0);
    manager->interpretScriptLine(text.data(), static_cast<int32_t>(text.size()), (size & 1) != 0);
    if (size & 2) {
        const std::string saved = scriptsFolder() + "/Saved.txt";
        manager->setScriptPath(saved);
        manager->saveScript();
        manager->createRootControl();
        manager->loadSetup(saved.c_str(), 1, nullptr);
    }
    manager->beforeDelete();
    delete manager;
    return 0;
}
