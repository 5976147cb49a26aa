// What the controls of each watched parameter last showed, so the editor's tick finds the values
// that moved without telling the editor (the host, automation, MIDI, a preset, the audio side of
// a gesture) and shows them. GUI thread only; a sweep allocates nothing.
#pragma once

#include "params/ParameterInfo.h"

#include <cstdint>
#include <cstring>
#include <vector>

class AM_ShownValues {
public:
    // A single float the editor can show; meters and data blocks have paths of their own.
    static bool isNumeric(const ParameterInfo& info) {
        const std::uint32_t kind = info.kind();
        return kind != AM_ParamKind::kMeter && kind != AM_ParamKind::kComplex;
    }
    // A port was connected or let go: the watch list is rebuilt before the next sweep.
    void invalidate() { stale = true; }
    bool isStale() const { return stale; }
    // ids: the parameters that have a control now; watch(id): whether the sweep reads it. What
    // was shown is kept for every parameter already known (a change that came meanwhile, or while
    // its controls were hidden, is still found); new ones start from their value now.
    template <typename Read, typename Watch>
    void rebuild(const std::vector<std::int32_t>& ids, std::int32_t parameterCount, Read&& current,
                 Watch&& watch) {
        const std::size_t n = static_cast<std::size_t>(parameterCount > 0 ? parameterCount : 0);
        if (shown.size() != n) {
            shown.assign(n, 0.0f);
            known.assign(n, 0);
        }
        watched.clear();
        for (std::int32_t id : ids) {
            if (id < 0 || static_cast<std::size_t>(id) >= n) continue;
            const std::size_t at = static_cast<std::size_t>(id);
            if (!known[at]) shown[at] = current(id);
            known[at] = 1;
            if (watch(id)) watched.push_back(id);
        }
        stale = false;
    }
    // Whether now differs from what the controls of a known parameter last showed.
    bool differs(std::int32_t id, float now) const {
        if (id < 0 || static_cast<std::size_t>(id) >= shown.size() || !known[static_cast<std::size_t>(id)])
            return false;
        return std::memcmp(&now, &shown[static_cast<std::size_t>(id)], sizeof now) != 0;
    }
    void remember(std::int32_t id, float value) {
        if (id >= 0 && static_cast<std::size_t>(id) < shown.size())
            shown[static_cast<std::size_t>(id)] = value;
    }
    // Calls show(id, value) for every watched parameter whose value differs (bit for bit, so a
    // NaN or a signed zero counts) from what was shown; the number shown.
    template <typename Read, typename Show> std::int32_t sweep(Read&& current, Show&& show) {
        std::int32_t n = 0;
        for (std::size_t k = 0; k < watched.size(); ++k) {
            const std::int32_t id = watched[k];
            const float now = current(id);
            if (std::memcmp(&now, &shown[static_cast<std::size_t>(id)], sizeof now) == 0) continue;
            shown[static_cast<std::size_t>(id)] = now;
            show(id, now);
            ++n;
        }
        return n;
    }
    std::size_t size() const { return watched.size(); }

private:
    std::vector<std::int32_t> watched;
    std::vector<float> shown;        // by parameter id
    std::vector<std::uint8_t> known; // by parameter id: shown holds what its controls show
    bool stale = true;
};
