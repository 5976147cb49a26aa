// A curve-set module over a real engine and view interface, for the curve editor and the curve list
// selector: the module publishes its descriptor "CurveMD", a position table, 32 curves, a pre-listen
// curve and switch and three guides as data-block parameters, bound through the parameter manager
// and AM_View_Interface. Payloads are written and read as byte tables, so the tests check the wire
// formats byte by byte rather than through the editor's own structs.
#pragma once

#include "../gui/ViewControlRig.h"
#include "spline/UnoSplineArray.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kcurvemod {

using Bytes = std::vector<unsigned char>;

// Wire sizes and offsets, little-endian.
constexpr std::size_t kDescriptorBytes = 180;
constexpr std::size_t kPositionBytes = 256; // 32 entries of (float position, uint32 state)
constexpr int kCurveSlots = 32;
constexpr std::uint32_t kDescriptorTag = 0x553A4D64; // 'U:Md'
constexpr std::uint32_t kCurveTag = 0x553A3A41;      // 'U::A'
constexpr std::uint32_t kSlotUsed = 1, kSlotEditing = 2;
constexpr std::uint32_t kBlockType = 4; // a data block held by the module

// The module short names and parameter names the rig publishes.
inline constexpr const char* kCurveModule = "Crv";  // "Crv: Curve Set": CurveMD, CrvPos, Crv1..Crv32, PreCrv
inline constexpr const char* kListenModule = "Lsn"; // "Lsn: Listen": PreSw
inline constexpr const char* kGuideModule = "Gde";  // "Gde: Guides": Guide1..Guide3

// The fields of a module descriptor; the defaults name the rig's own parameters.
struct DescriptorFields {
    std::uint32_t tag = kDescriptorTag;
    std::uint32_t version = 1;
    std::int32_t curveCount = kCurveSlots;
    std::string listenModule = kListenModule, listenParameter = "PreSw";
    std::string curveModule = kCurveModule, curveNameFormat = "Crv%d";
    std::string positionsParameter = "CrvPos", preListenParameter = "PreCrv";
    std::string guideModule = kGuideModule;
    std::string guide1 = "Guide1", guide2 = "Guide2", guide3 = "Guide3";
    std::uint32_t gridXMaximum = 32, gridX = 16;
};

inline void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<std::size_t>(k)] = static_cast<unsigned char>(v >> (8 * k));
}
inline std::uint32_t getU32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= static_cast<std::uint32_t>(b.at(at + static_cast<std::size_t>(k))) << (8 * k);
    return v;
}
inline void putF32(Bytes& b, std::size_t at, float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    putU32(b, at, bits);
}
inline float getF32(const Bytes& b, std::size_t at) {
    const std::uint32_t bits = getU32(b, at);
    float v = 0.0f;
    std::memcpy(&v, &bits, 4);
    return v;
}
// Copies text into a field of width bytes; the text may fill it without a terminator (to test readers).
inline void putText(Bytes& b, std::size_t at, std::size_t width, const std::string& text) {
    for (std::size_t k = 0; k < width; ++k)
        b[at + k] = k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
}
// The text of a field, up to its first NUL or its width.
inline std::string getText(const Bytes& b, std::size_t at, std::size_t width) {
    std::string out;
    for (std::size_t k = 0; k < width && b.at(at + k); ++k)
        out += static_cast<char>(b[at + k]);
    return out;
}

// The 180-byte descriptor table: tag 0, version 4, curveCount 8, listenModule 12, listenParameter 20,
// curveModule 28, curveNameFormat 36 (32 wide), positionsParameter 68, preListenParameter 76,
// reserved 84..139, guideModule 140, guide parameters 148/156/164, gridXMaximum 172, gridX 176.
inline Bytes descriptorBytes(const DescriptorFields& f = {}) {
    Bytes b(kDescriptorBytes, 0);
    putU32(b, 0, f.tag);
    putU32(b, 4, f.version);
    putU32(b, 8, static_cast<std::uint32_t>(f.curveCount));
    putText(b, 12, 8, f.listenModule);
    putText(b, 20, 8, f.listenParameter);
    putText(b, 28, 8, f.curveModule);
    putText(b, 36, 32, f.curveNameFormat);
    putText(b, 68, 8, f.positionsParameter);
    putText(b, 76, 8, f.preListenParameter);
    putText(b, 140, 8, f.guideModule);
    putText(b, 148, 8, f.guide1);
    putText(b, 156, 8, f.guide2);
    putText(b, 164, 8, f.guide3);
    putU32(b, 172, f.gridXMaximum);
    putU32(b, 176, f.gridX);
    return b;
}

struct Slot {
    float position = 0.0f;
    std::uint32_t state = 0;
};

// A position table of `size` bytes (256 for the rig's parameter); slots beyond the list stay zero.
inline Bytes positionBytes(const std::vector<Slot>& slots, std::size_t size = kPositionBytes) {
    Bytes b(size, 0);
    for (std::size_t i = 0; i < slots.size() && 8 * i + 8 <= size; ++i) {
        putF32(b, 8 * i, slots[i].position);
        putU32(b, 8 * i + 4, slots[i].state);
    }
    return b;
}
// Used slots at the given positions, slot `editing` (or none with -1) marked as edited.
inline Bytes usedPositions(const std::vector<float>& positions, int editing = -1) {
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < positions.size(); ++i)
        slots.push_back({positions[i], kSlotUsed | (static_cast<int>(i) == editing ? kSlotEditing : 0u)});
    return positionBytes(slots);
}
inline std::vector<Slot> readSlots(const Bytes& b) {
    std::vector<Slot> out;
    for (std::size_t at = 0; at + 8 <= b.size(); at += 8)
        out.push_back({getF32(b, at), getU32(b, at + 4)});
    return out;
}

inline Bytes curveBytes(const UnoSpline::Array& curve) {
    Bytes b(sizeof curve);
    std::memcpy(b.data(), &curve, sizeof curve);
    return b;
}
// A curve through the points (x, y), named, as a record of the checked layout.
inline UnoSpline::Array makeCurve(const std::vector<std::pair<float, float>>& points,
                                  const char* curveName = "") {
    UnoSpline::Array a;
    for (const auto& [x, y] : points) {
        UnoSpline::Point p{};
        p.XY = {x, y};
        a.insertPoint(p, -1);
    }
    a.renumber();
    a.sanitize();
    std::snprintf(a.name, sizeof a.name, "%s", curveName);
    return a;
}
inline UnoSpline::Array toCurve(const Bytes& b) {
    UnoSpline::Array a;
    if (b.size() == sizeof a) std::memcpy(&a, b.data(), sizeof a);
    return a;
}

// A module whose data blocks have storage of their full capacity (the engine reads and writes them
// through the parameter pointer).
class CurveSetModule : public ktest::TestModule {
public:
    CurveSetModule(AM_AudioObjectOwner* owner, const char* moduleName, std::vector<ParameterInfo> table)
        : ktest::TestModule(owner, moduleName, std::move(table)) {
        blocks.resize(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].kind() == AM_ParamKind::kComplex)
                blocks[i].assign(static_cast<std::size_t>(records[i].maxValue), 0);
    }
    void* getParameterPointer(std::int32_t i) override {
        if (i >= 0 && i < static_cast<std::int32_t>(blocks.size()) &&
            !blocks[static_cast<std::size_t>(i)].empty())
            return blocks[static_cast<std::size_t>(i)].data();
        return ktest::TestModule::getParameterPointer(i);
    }
    int indexOf(const char* shortName) const {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (std::strcmp(records[i].shortName, shortName) == 0) return static_cast<int>(i);
        return -1;
    }
    std::vector<Bytes> blocks;
};

// Which optional parameters the module set leaves out (to test lookups that fail).
struct CurveModuleOptions {
    bool withSwitch = true;
    bool withGuide1 = true;
    bool withDescriptorContent = true; // CurveMD holds the default descriptor from the start
};

// The engine side with its editor side attached. ViewMan is the manager the controls see
// (kvc::ControlViewMan or a test's subclass of it).
template <typename ViewMan = kvc::ControlViewMan> struct CurveModuleRigT {
    explicit CurveModuleRigT(CurveModuleOptions o = {}) : options(o) {
        engine.build = [this](ktest::TestEngine& e) { build(e); };
        engine.description.hasModSources = true;
        engine.engage();
        viewMan.vi = &vi;
        vi.attach(&viewMan);
        root = viewMan.addTop(new kvc::TestControl(&viewMan, {0, 0, 600, 400}, true));
        root->setName("root");
        root->setScriptPersistent(false);
        root->setVisible(true, AM_ViewControl::kAllLayers, false);
    }
    // Adds a control under the root, outside layout editing.
    template <typename T> T* add(T* control) {
        root->addChild(control, AM_ViewControl::kAllLayers, true);
        control->setScriptPersistent(false);
        return control;
    }

    // ---- parameters ----
    const ParameterInfo* param(const char* module, const char* name) {
        return vi.findParameterByName(module, name);
    }
    std::int32_t id(const char* module, const char* name) {
        const ParameterInfo* info = param(module, name);
        return info ? static_cast<std::int32_t>(info->ParamID) : -1;
    }
    static std::string curveName(int slot) { return "Crv" + std::to_string(slot + 1); } // slot 0 is "Crv1"
    const ParameterInfo* curveParam(int slot) { return param(kCurveModule, curveName(slot).c_str()); }

    // The engine's stored block, whole.
    Bytes read(const char* module, const char* name) {
        const ParameterInfo* info = param(module, name);
        if (!info) return {};
        const auto* p = static_cast<const unsigned char*>(
            engine.getParameterValueComplex(static_cast<std::int32_t>(info->ParamID), false));
        return p ? Bytes(p, p + static_cast<std::size_t>(info->maxValue)) : Bytes{};
    }
    UnoSpline::Array readCurve(int slot) { return toCurve(read(kCurveModule, curveName(slot).c_str())); }
    UnoSpline::Array readPreListen() { return toCurve(read(kCurveModule, "PreCrv")); }
    UnoSpline::Array readGuide(int k) {
        return toCurve(read(kGuideModule, ("Guide" + std::to_string(k)).c_str()));
    }
    std::vector<Slot> readPositions() { return readSlots(read(kCurveModule, "CrvPos")); }
    float value(const char* module, const char* name) {
        return engine.getParameterValue(id(module, name), false);
    }
    // Sends of a block from the GUI to the engine since the start.
    int sends(const char* module, const char* name) { return vi.blockSends[id(module, name)]; }

    // Engine-side change: the block is stored in the module (padded with zeros to the parameter's
    // size), then delivered to every connected port as the engine's changes are.
    void write(const char* module, const char* name, Bytes bytes) {
        const ParameterInfo* info = param(module, name);
        if (!info) return;
        const std::int32_t pid = static_cast<std::int32_t>(info->ParamID);
        bytes.resize(static_cast<std::size_t>(info->maxValue), 0);
        engine.setParameterValueComplex(pid, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        vi.extern_setParameter(pid, engine.getParameterValueComplex(pid, false), false);
    }
    void writeDescriptor(const DescriptorFields& f = {}) {
        write(kCurveModule, "CurveMD", descriptorBytes(f));
    }
    void writePositions(const Bytes& table) { write(kCurveModule, "CrvPos", table); }
    void writeCurve(int slot, const UnoSpline::Array& curve) {
        write(kCurveModule, curveName(slot).c_str(), curveBytes(curve));
    }
    void writeGuide(int k, const UnoSpline::Array& curve) {
        write(kGuideModule, ("Guide" + std::to_string(k)).c_str(), curveBytes(curve));
    }
    // Engine-side change of a numeric parameter, delivered to the connected ports.
    void writeValue(const char* module, const char* name, float v) {
        const std::int32_t pid = id(module, name);
        if (pid < 0) return;
        engine.setParameterValue(pid, v, false);
        vi.extern_setParameter(pid, &v, false);
    }

    CurveModuleOptions options;
    ktest::TestEngine engine;
    kgui::BlockViewInterface vi{engine};
    ViewMan viewMan;
    kvc::TestControl* root = nullptr;
    CurveSetModule* curves = nullptr;
    CurveSetModule* listen = nullptr;
    CurveSetModule* guides = nullptr;

private:
    void build(ktest::TestEngine& e) {
        const float curveSize = static_cast<float>(sizeof(UnoSpline::Array));
        std::vector<ParameterInfo> table = {
            ParameterInfo("CurveMD", "Curve Module Descriptor", kBlockType, 0,
                          static_cast<float>(kDescriptorBytes), 0, ""),
            ParameterInfo("CrvPos", "Curve Positions", kBlockType, 0, static_cast<float>(kPositionBytes), 0,
                          ""),
            ParameterInfo("PreCrv", "Pre Listen Curve", kBlockType, 0, curveSize, 0, "")};
        for (int k = 0; k < kCurveSlots; ++k) {
            const std::string s = curveName(k), l = "Curve " + std::to_string(k + 1);
            table.emplace_back(s.c_str(), l.c_str(), kBlockType, 0, curveSize, 0, "");
        }
        e.addModule(curves = new CurveSetModule(&e, "Crv: Curve Set", std::move(table)));
        std::vector<ParameterInfo> listenTable = {ktest::floatParam("Level", "Listen Level", 0, 1, 1)};
        if (options.withSwitch)
            listenTable.push_back(ktest::floatParam("PreSw", "Pre Listen Switch", 0, 1, 0));
        e.addModule(listen = new CurveSetModule(&e, "Lsn: Listen", std::move(listenTable)));
        std::vector<ParameterInfo> guideTable;
        for (int k = options.withGuide1 ? 1 : 2; k <= 3; ++k) {
            const std::string s = "Guide" + std::to_string(k), l = "Guide Curve " + std::to_string(k);
            guideTable.emplace_back(s.c_str(), l.c_str(), kBlockType, 0, curveSize, 0, "");
        }
        e.addModule(guides = new CurveSetModule(&e, "Gde: Guides", std::move(guideTable)));

        // The module's own start-up content: its descriptor and valid (empty, named) curve records.
        if (options.withDescriptorContent) {
            const Bytes d = descriptorBytes();
            std::memcpy(curves->blocks[0].data(), d.data(), d.size());
        }
        auto fill = [](CurveSetModule* m, int index, const char* curveLabel) {
            UnoSpline::Array a;
            std::snprintf(a.name, sizeof a.name, "%s", curveLabel);
            std::memcpy(m->blocks[static_cast<std::size_t>(index)].data(), &a, sizeof a);
        };
        fill(curves, 2, "PreListen");
        for (int k = 0; k < kCurveSlots; ++k)
            fill(curves, 3 + k, ("Curve " + std::to_string(k + 1)).c_str());
        for (std::size_t k = 0; k < guides->blocks.size(); ++k)
            fill(guides, static_cast<int>(k), "Guide");
    }
};

using CurveModuleRig = CurveModuleRigT<>;

} // namespace kcurvemod
