// Fuzzes the effects-grid editor's arrival of a "Grid Structure" block from a preset or the host:
// the block is handed to the control as its parameter's value (the parameter claims more bytes
// than the block has), then the grid is drawn with all its lines and a cell is dragged.
#include "controls/AM_View_Grid.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class FuzzGridInterface : public AM_View_Interface {
public:
    bool connect(AM_ViewPort*, std::int32_t, bool) override { return true; }
    const void* getParameterValue(std::int32_t) override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzGridInterface vi;
    static std::unique_ptr<AM_AGG_ViewMan> manager = [] {
        auto made = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, nullptr);
        made->initialize(AM_Rect{0, 0, 200, 320});
        return made;
    }();
    // The parameter claims 1000 bytes; the buffer holds exactly that many.
    std::vector<std::uint8_t> block(1000, 0);
    std::memcpy(block.data(), data, std::min(size, block.size()));
    ParameterInfo info("Grid", "Grid Structure", AM_ParamKind::kComplex, 0.0f, 1000.0f, 0.0f, "");
    info.ParamID = 1;
    AM_View_Grid grid(manager.get(), {0, 0, 200, 320});
    grid.setColour(manager->findColour("white"), AM_View_Grid::kLine);
    grid.connectParameterPort(0, &info);
    grid.setPortValue(0, block.data());
    if (grid.getColumns() < 1 || grid.getColumns() > 4 || grid.getRows() < 1 || grid.getRows() > 16)
        __builtin_trap();
    AM_AGG_Context context(200, 320);
    grid.paint(context);
    grid.mouseDown(30, 30, 0);
    grid.mouseDrag(150, 250, 0);
    grid.paint(context);
    grid.mouseUp(150, 250, 0);
    grid.connectParameterPort(0, nullptr);
    return 0;
}
