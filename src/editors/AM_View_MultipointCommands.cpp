// The context menus of the multi-point editor, the commands behind them and the whole-wave
// operations the wave-order strip calls.
#include "editors/AM_View_Multipoint.h"

#include "editors/AM_View_MultiOrder.h"
#include "foundation/AM_Log.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstring>

namespace {

// The wave set one editor copied, for every editor of the process (editor thread only).
struct WaveSetCopy {
    AM_Multipoint::PointSet points{};
    AM_Multipoint::WaveTable table{};
    // The two members above mean something only while this is true. clearCopyBuffer drops the flag
    // and leaves the old data in place, so a reader has to test it first.
    bool filled = false;
};

// The copy is built on the first call and is the same object on each later one, which is what lets
// a wave set copied in one editor be pasted in another.
WaveSetCopy& waveSetCopy() {
    static WaveSetCopy copy;
    return copy;
}

// The samples every rendering and peak request writes.
float* renderBuffer() {
    // One buffer serves all editors, so a pointer returned by renderWave or getWavePeaks holds its
    // contents only until the next call of either. A caller comparing two waves must copy the
    // first.
    static float buffer[AM_Multipoint::kRenderSize];
    return buffer;
}

constexpr uint32_t kMultipointSeparator = 0x80000;

} // namespace

bool AM_View_Multipoint::isCopyBufferFilled() {
    return waveSetCopy().filled;
}
void AM_View_Multipoint::clearCopyBuffer() {
    waveSetCopy().filled = false;
}

// ---------------------------------------------------------------- menus

void AM_View_Multipoint::buildPointMenu(float x, float y, int hit) {
    // Stores the hit point and the pointer position as the menu opens, because runCommand needs
    // them later, when the pointer has moved on to the chosen item.
    if (!viewMan) return;
    menuPoint = hit;
    // x becomes 0 to 1 from left to right, y becomes -1 at the top to 1 at the bottom. A pointer a
    // quarter of the way down gives 2 * 0.25 - 1 = -0.5.
    menuInsertX = (x - innerRect.x) / innerRect.width;
    menuInsertY = 2.0f * (y - innerRect.y) / innerRect.height - 1.0f;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    auto add = [&](uint32_t command, const char* text) {
        viewMan->addMenuItem(menu, commandItem(command), text, nullptr, 0);
    };
    auto separator = [&] { viewMan->addMenuItem(menu, 0, "-", nullptr, kMultipointSeparator); };
    const int n = points.pointCount;
    // Insert needs room for one more point, and remove must leave at least kMinPoints. Where
    // neither holds, the menu starts with the shape commands.
    if (hit < 0 && n <= AM_Multipoint::kMaxPoints - 1) {
        add(kCmdInsert, "insert point");
        separator();
    } else if (hit >= 0 && n >= AM_Multipoint::kMinPoints + 1) {
        add(kCmdRemove, "remove point");
        separator();
    }
    // The labels have to agree with runCommand, which hands the selection to setShapes when
    // selectedCount is above zero and a null pointer otherwise.
    const bool any = selectedCount > 0;
    add(kCmdSmooth, any ? "smooth selected" : "all smooth");
    add(kCmdLinear, any ? "linear selected" : "all linear");
    add(kCmdPeaks, any ? "peaks selected" : "all peaks");
    separator();
    add(kCmdDistribute, "distribute all");
    // One command has two meanings. runCommand repeats the test for more than two selected points,
    // so both places must change together; with exactly two selected the command clears.
    add(kCmdClearOrLineUp, selectedCount > 2 ? "line up selected" : "clear");
    separator();
    add(kCmdCopy, "copy waveset");
    if (waveSetCopy().filled) add(kCmdPaste, "paste waveset");
    separator();
    addMidiLearnMenu(menu);
    viewMan->showPopupMenu();
}

void AM_View_Multipoint::buildDrawMenu(float x, float y) {
    if (!viewMan) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    auto add = [&](uint32_t command, const char* text) {
        viewMan->addMenuItem(menu, commandItem(command), text, nullptr, 0);
    };
    add(kCmdBlur, "blur");
    add(kCmdSharpen, "sharpen");
    add(kCmdMaximize, "maximize");
    viewMan->addMenuItem(menu, 0, "-", nullptr, kMultipointSeparator);
    add(kCmdCopy, "copy waveset");
    if (waveSetCopy().filled) add(kCmdPaste, "paste waveset");
    viewMan->showPopupMenu();
}

// An item carries 5 in its low 16 bits and the command in the upper 16, so command 3 arrives as
// 0x00030005. Other items and the context mode go to the base class. An own item that was not
// chosen is still claimed, but nothing runs.
bool AM_View_Multipoint::handleEditCommand(float x, float y, int32_t menuMode, bool chosen, uint32_t item,
                                           void* pointer) {
    if (menuMode == kEditMenuContext || (item & 0xffffu) != 5u)
        return AM_ViewControl::handleEditCommand(x, y, menuMode, chosen, item, pointer);
    if (chosen) runCommand(item >> 16);
    return true;
}

// Cases that break have changed the current wave or the whole set and end in a repaint; the others
// return early.
void AM_View_Multipoint::runCommand(uint32_t command) {
    float* samples = table.samples[currentWave];
    switch (command) {
    case kCmdCopy:
        waveSetCopy().points = points;
        waveSetCopy().table = table;
        waveSetCopy().filled = true;
        return;
    case kCmdPaste:
        if (!waveSetCopy().filled) return;
        // Points and table are replaced together, so both are sent and every wave is marked. The
        // selection belonged to the replaced points and is dropped.
        points = waveSetCopy().points;
        table = waveSetCopy().table;
        clearSelection();
        sendPoints();
        sendWaves();
        markAllDirty();
        break;
    case kCmdInsert:
        // pointCount belongs to the whole set and not to one wave, so a new point marks all waves
        // dirty. A refused insert sends nothing.
        if (!insertPoint(menuInsertX, menuInsertY)) return;
        sendPoints();
        markAllDirty();
        break;
    case kCmdRemove:
        removePoint(menuPoint);
        return;
    case kCmdSmooth:
    case kCmdLinear:
    case kCmdPeaks: {
        const float shape =
            command == kCmdSmooth ? AM_Multipoint::kSmooth : (command == kCmdLinear ? 0.0f : -1.0f);
        AM_Multipoint::setShapes(points, currentWave, selectedCount > 0 ? selected : nullptr, shape);
        sendPoints();
        markDirty(currentWave);
        break;
    }
    case kCmdDistribute:
        AM_Multipoint::distribute(points, currentWave);
        sendPoints();
        markDirty(currentWave);
        break;
    case kCmdClearOrLineUp:
        if (selectedCount > 2) {
            // A nonzero result means that one end of the selection was not found; the command then
            // stops before anything is sent or marked.
            const int found = AM_Multipoint::lineUp(points, currentWave, selected);
            if (found == 1) AM_printMessage("damn, havn't found selected start...\n");
            if (found == 2) AM_printMessage("damn, havn't found selected end...\n");
            if (found != 0) return;
        } else {
            AM_Multipoint::clearLevels(points, currentWave);
        }
        sendPoints();
        markDirty(currentWave);
        break;
    case kCmdBlur:
    case kCmdSharpen:
    case kCmdMaximize:
        if (command == kCmdBlur)
            AM_Multipoint::blur(samples);
        else if (command == kCmdSharpen)
            AM_Multipoint::sharpen(samples);
        else
            AM_Multipoint::maximize(samples);
        // These three work in place on the table's samples and not on the points, so the waves are
        // what must go out.
        sendWaves();
        markDirty(currentWave);
        break;
    default:
        return;
    }
    invalidate();
}

// ---------------------------------------------------------------- wave operations

void AM_View_Multipoint::sendChangedWaves() {
    // The same test of the mode is passed as a flag to the operations below, so what is sent is
    // the data they changed.
    if (mode == AM_Multipoint::kDraw)
        sendWaves();
    else
        sendPoints();
    invalidate();
}

void AM_View_Multipoint::selectWave(int wave) {
    currentWave = std::clamp(wave, 0, AM_Multipoint::kWaves - 1);
    if (ports[kPortSelect].parameter) {
        // The port's value starts at the parameter's minimum: with a minimum of 1, wave 0 is sent
        // as 1.
        const float v = static_cast<float>(currentWave) + ports[kPortSelect].parameter->minValue;
        setPortValueFromNormalized(kPortSelect, &v);
    }
    invalidate();
}

void AM_View_Multipoint::moveWave(int from, int to) {
    // Both indices must name a wave, and a move onto itself is dropped so that it causes no send.
    if (from < 0 || to < 0 || from >= AM_Multipoint::kWaves || to >= AM_Multipoint::kWaves || from == to)
        return;
    AM_Multipoint::moveWave(points, table, mode == AM_Multipoint::kDraw, from, to);
    sendChangedWaves();
}

void AM_View_Multipoint::copyWave(int source, int destination) {
    if (source < 0 || destination < 0 || source >= AM_Multipoint::kWaves ||
        destination >= AM_Multipoint::kWaves || source == destination)
        return;
    AM_Multipoint::copyWave(points, table, mode == AM_Multipoint::kDraw, source, destination);
    sendChangedWaves();
}

void AM_View_Multipoint::morphWaves(int a, int b) {
    // The indices are not tested here; a false result ends the call without a send or a repaint.
    if (!AM_Multipoint::morphWaves(points, table, mode == AM_Multipoint::kDraw, a, b)) return;
    sendChangedWaves();
}

void AM_View_Multipoint::setOrderClient(AM_View_MultiOrder* strip) {
    orderClient = strip;
    // A newly attached strip is given the current wave at once; null detaches the strip.
    if (strip) strip->setSelectedWave(currentWave);
}

const float* AM_View_Multipoint::renderWave(int wave) {
    AM_Multipoint::renderWave(points, table, mode, wave, renderBuffer());
    return renderBuffer();
}

const float* AM_View_Multipoint::getWavePeaks(int wave, int n) {
    renderWave(wave);
    // The peaks overwrite the rendered samples in the same buffer, so an earlier pointer from
    // renderWave now reads peaks.
    AM_Multipoint::peaksInPlace(renderBuffer(), n);
    return renderBuffer();
}
