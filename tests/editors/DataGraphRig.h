// The data graphs over a real engine: the engine's scope module ("Scope1", its display block and
// "Update") and a module with the other kinds of graph data (a row set, spectra of good and bad
// sizes, points, meters, scope-source selectors, render blocks).
#pragma once

#include "EditorRig.h"
#include "editors/AM_DataGraphSet.h"
#include "effects/AM_Oscilloscope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kgraph {

constexpr std::size_t kSetBytes = AM_DataGraphSet::kHeaderBytes + 4 * 100 * 4;
constexpr std::size_t kRenderBytes = 4096;

inline ParameterInfo blockParam(const char* s, std::uint32_t type, std::size_t bytes) {
    return ParameterInfo(s, s, type, 0, static_cast<float>(bytes), 0, "");
}

struct Rig {
    Rig()
        : r([this](ktest::TestEngine& e) {
              scope = new AM_Oscilloscope(&e);
              e.addModule(scope);
              std::vector<ParameterInfo> table = {
                  blockParam("Set", 260, kSetBytes),
                  blockParam("Spec", 4, 8200),
                  blockParam("Spec1", 4, 8199),
                  blockParam("Spec2", 4, 8201),
                  blockParam("Pts", 1796, 80),
                  blockParam("Render", 4, kRenderBytes),
                  blockParam("Config", 4, 24),
                  ParameterInfo("On", "On", 3, 0, 1, 0, ""),
                  ParameterInfo("Off", "Off", 3, 0, 1, 0, ""),
                  ParameterInfo("Upd", "Upd", 3, 0, 1, 0, ""),
                  ktest::floatParam("Blur", "Blur", 0, 100, 0),
                  ktest::floatParam("Whl", "Wheel", 0, 3, 2),
              };
              for (const char* n : {"Src1", "Src2", "Src3", "Src4"})
                  table.push_back(ktest::intParam(n, n, 0, 20, 0));
              graph = new keditor::BlockModule(&e, "Graph: Graph", table);
              e.addModule(graph);
          }) {}

    const ParameterInfo* param(const char* name) { return r.param("Graph", name); }
    // By short name: "Plot" the display block, "upd" its Update meter.
    const ParameterInfo* scopeParam(const char* name) {
        const ParameterInfo* info = r.param("Scope1", name);
        EXPECT_NE(info, nullptr) << name;
        return info;
    }
    std::vector<std::uint8_t>& blockOf(const char* name) {
        return graph->blocks[static_cast<std::size_t>(param(name)->parameterIndex)];
    }
    // A meter or value of the graph module as the engine produces it.
    void setValue(const char* name, float v) { graph->setVariable(param(name)->parameterIndex, v); }
    float value(const char* name) { return r.engine.getParameterValue(r.id("Graph", name), false); }
    // The scope's display as the audio thread left it.
    void setScopeLevels(const std::vector<std::uint8_t>& levels) {
        AM_Oscilloscope::VoiceState* v = scope->voice(0);
        std::memcpy(v->display[0], levels.data(), std::min<std::size_t>(levels.size(), sizeof v->display[0]));
    }
    // A row set of rows x count values written into "Set".
    void writeSet(const std::vector<std::vector<float>>& rows, const std::vector<float>& labels = {}) {
        std::vector<std::uint8_t>& b = blockOf("Set");
        std::fill(b.begin(), b.end(), 0);
        const std::int32_t n = static_cast<std::int32_t>(rows.size()),
                           count = static_cast<std::int32_t>(rows[0].size());
        std::memcpy(b.data(), &n, 4);
        std::memcpy(b.data() + 4, &count, 4);
        for (int j = 0; j < 4; ++j) {
            const float h = j < static_cast<int>(labels.size()) ? labels[static_cast<std::size_t>(j)] : -1.0f;
            std::memcpy(b.data() + 144 + 4 * j, &h, 4);
        }
        for (std::size_t j = 0; j < rows.size(); ++j)
            std::memcpy(b.data() + 160 + 4 * j * rows[0].size(), rows[j].data(), 4 * rows[j].size());
    }

    AM_Oscilloscope* scope = nullptr;
    keditor::BlockModule* graph = nullptr;
    keditor::EditorRig r;
};

// Render blocks built byte by byte at the fields' offsets.
struct RenderBlock {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kRenderBytes, 0);
    template <typename T> void put(std::size_t at, T v) { std::memcpy(bytes.data() + at, &v, sizeof v); }
    // Header with count records of 36 bytes from offset 96; points from offset 1024 (64 per graph).
    void header(std::uint32_t count, bool hasFrame = false, std::int32_t frame = 0) {
        put<std::uint32_t>(8, count);
        put<std::uint64_t>(16, 96);
        put<std::uint64_t>(24, 36);
        put<std::uint8_t>(60, hasFrame ? 1 : 0);
        put<std::int32_t>(64, frame);
    }
    void config(float yMin, float yMax, float xMin, float xMax, std::int32_t logX, std::int32_t logY) {
        put(32, yMin), put(36, yMax), put(40, xMin), put(44, xMax), put(48, logX), put(52, logY);
        put<std::uint8_t>(56, 1);
    }
    void graph(int i, std::int32_t colour, std::int32_t mode, const std::vector<float>& xy,
               bool enabled = true) {
        const std::size_t record = 96 + 36 * static_cast<std::size_t>(i);
        const std::size_t points = 1024 + 512 * static_cast<std::size_t>(i);
        put<std::uint64_t>(record + 8, points - record);
        put<std::uint32_t>(record + 20, static_cast<std::uint32_t>(xy.size() / 2));
        put<std::uint8_t>(record + 24, enabled ? 1 : 0);
        put<std::int32_t>(record + 28, colour);
        put<std::int32_t>(record + 32, mode);
        std::memcpy(bytes.data() + points, xy.data(), 4 * xy.size());
    }
};

} // namespace kgraph
