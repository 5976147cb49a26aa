// Rigs for the curve controller tests: named colours, a tool that records the calls it receives,
// a clipboard recorder, and a bare controller whose one mapping and binding a test sets.
#pragma once

#include "graphics/AM_Colour.h"
#include "guibase/AM_IViewMan.h"
#include "spline/SplineTestCurves.h"
#include "splineedit/UNO_CurveClipboard.h"
#include "splineedit/UNO_CurveController.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kcurve {

// A view manager that owns a fixed set of named colours. Each colour is allocated on its own, so
// the pointers from add() and findColour() stay valid while the vector grows, until the manager is
// destroyed.
class CurveColours : public AM_IViewMan {
public:
    CurveColours() {
        add("green", 0x40E060FF), add("orange", 0xFF9020FF), add("white", 0xFFFFFFFF),
            add("trans white", 0xFFFFFF80);
        add("grey", 0x808080FF), add("blue", 0x4080FFFF), add("yellow", 0xFFE040FF), add("red", 0xFF3030FF);
    }
    int32_t nextRunningNumber() override { return running++; }
    // Matches the whole name, case included, and the first entry wins when a name was added twice.
    // A null name matches nothing and gives nullptr.
    AM_Colour* findColour(const char* name) override {
        for (auto& c : colours)
            if (name && std::strcmp(c->getName(), name) == 0) return c.get();
        return nullptr;
    }
    // Ignored: only add() fills the list, so a colour passed in here is not found by findColour().
    void addColour(AM_Colour*) override {}
    AM_Colour* add(const char* name, uint32_t rgba) {
        colours.push_back(std::make_unique<AM_Colour>(this, name, rgba));
        return colours.back().get();
    }

    std::vector<std::unique_ptr<AM_Colour>> colours;
    int32_t running = 0;
};

// Records "name call args" lines; its properties and answers are set by the test.
class RecordingTool : public Abstract_UNO_Edit {
public:
    // Each property is a capital letter looked up anywhere in props, so order does not matter:
    // "DA" sets axis and onDrag and leaves restores and onPress false. props must not be null.
    explicit RecordingTool(std::string toolName, const char* props = "") : name(std::move(toolName)) {
        axis = std::strchr(props, 'A'), restores = std::strchr(props, 'R');
        onPress = std::strchr(props, 'P'), onDrag = std::strchr(props, 'D');
    }
    // The cursor is written even when there is no help text and the result is null. A returned
    // pointer refers to helpText itself and goes stale once a test changes that string.
    const char* getHelp(int kind, std::string& cursor) override {
        log("getHelp " + std::to_string(kind));
        cursor = "Cursor." + name;
        return helpText.empty() ? nullptr : helpText.c_str();
    }
    bool obeysAxisConstraint() const override { return axis; }
    bool restoresSnapshot() const override { return restores; }
    bool snapsOnPress() const override { return onPress; }
    bool snapsOnDrag() const override { return onDrag; }
    bool mouseDown(UnoSpline::Vec2 p) override { return at("mouseDown", p); }
    // The hook runs before the call is logged and may change the curve under the drag. Once it is
    // set, curve must point to a curve before the first drag step.
    bool mouseDrag(UnoSpline::Vec2 p) override {
        if (onDragStep) onDragStep(*curve);
        return at("mouseDrag", p);
    }
    bool mouseUp(UnoSpline::Vec2 p) override { return at("mouseUp", p); }
    bool dragDelta(float dx, float dy) override {
        log("dragDelta " + num(dx) + " " + num(dy));
        return true;
    }
    bool click() override {
        log("click");
        return clickAnswer;
    }
    void setPoint(int i) override { log("setPoint " + std::to_string(i)); }
    void setSegment(int a, int b, float) override {
        log("setSegment " + std::to_string(a) + " " + std::to_string(b));
    }
    void setHandle(int i, int side) override {
        log("setHandle " + std::to_string(i) + " " + std::to_string(side));
    }

    // Fixed four decimals let tests compare log lines as plain text: 0.5 becomes "0.5000". A tiny
    // negative value such as -0.00001 becomes "-0.0000", which does not equal "0.0000".
    static std::string num(float v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
        return text;
    }
    // Logs a position as "mouseDown 0.2500 0.5000" and answers true, so presses, drags and
    // releases all count as accepted.
    bool at(const char* what, UnoSpline::Vec2 p) {
        log(std::string(what) + " " + num(p.x) + " " + num(p.y));
        return true;
    }
    void log(const std::string& line) { calls.push_back(line); }

    std::string name;
    std::vector<std::string> calls;
    std::string helpText;
    bool axis = false, restores = false, onPress = false, onDrag = false;
    bool clickAnswer = false;
    std::function<void(UnoSpline::Array&)> onDragStep;
};

// Copies land in copied and pastes are served from toPaste. The two are separate, so copied text
// does not come back on paste unless the test puts it there.
class ClipboardRecorder : public UNO_CurveClipboard {
public:
    // kinds and bytes run in parallel: entry i needs an element in both, while the count is taken
    // from kinds alone and indexes are not checked.
    struct Entries : UnoSpline::ClipboardEntries {
        int entryCount() const override { return static_cast<int>(kinds.size()); }
        int entryKind(int i) const override { return kinds[i]; }
        std::string entryBytes(int i) const override { return bytes[i]; }
        std::vector<int> kinds;
        std::vector<std::string> bytes;
    };
    void copy(int kind, const std::string& text) override {
        copied.kinds.push_back(kind);
        copied.bytes.push_back(text);
    }
    // Returns a pointer into the recorder, never null. An empty clipboard therefore shows as zero
    // entries, and pasteReads tells whether the content was asked for at all.
    const UnoSpline::ClipboardEntries* pasteContent() override {
        ++pasteReads;
        return &toPaste;
    }
    Entries copied;
    Entries toPaste;
    int pasteReads = 0;
};

// A controller over one mapping (10, 10, 200 x 100) with the binding the test sets.
class BareController : public UNO_Curve_BaseController {
public:
    void attach(AM_IViewMan*, const CurveColourSet*) override {}
    // Fills the single mapping from the arguments and drops the second curve. The mapping keeps
    // only the pointer, so the test's curve must outlive its use here.
    void setView(const AM_Rect& area, UnoSpline::Array* curve, UnoSpline::Array*, float low,
                 float high) override {
        mapping.x = area.x, mapping.y = area.y, mapping.width = area.width, mapping.height = area.height;
        mapping.rangeLow = low, mapping.rangeHigh = high, mapping.curve = curve;
    }
    // The position is not looked at, so even a point outside the area gets the mapping and a copy
    // of the current binding.
    CurveViewMapping* activeMapping(UnoSpline::Vec2, ToolBinding& b) override {
        b = binding;
        return &mapping;
    }
    void paint(AM_Context&) override {}
    UnoSpline::Array* getCurrentAudibleCurve() override { return mapping.curve; }

    CurveViewMapping mapping;
    ToolBinding binding;
};

// Screen position of a curve position in the rigs' mapping.
inline UnoSpline::Vec2 screenOf(float x, float y) {
    // Screen y grows downwards, hence 1 - y: (0.5, 0.25) maps to (110, 85). The constants hold
    // only for a view set to the area 10, 10, 200, 100.
    return {10 + 200 * x, 10 + 100 * (1 - y)};
}

} // namespace kcurve
