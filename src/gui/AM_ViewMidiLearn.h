// MIDI learn from the editor: the parameters the next learned controller goes to (at most eight)
// and the commands that tell the engine, each a (target, code) record written to "PCore" "MidiC".
// Without that parameter the commands do nothing at all. The view manager holds one.
//
// Threads: the editor's thread only.
#pragma once

#include <cstdint>

class AM_View_Interface;

class AM_ViewMidiLearn {
public:
    static constexpr int32_t kMaxTargets = 8;

    // The engine side the records go to; nullptr: none (not owned).
    void attach(AM_View_Interface* viewInterface) { vi = viewInterface; }

    // ---- targets
    void clearTargets();
    // The only target.
    void setTarget(int32_t id);
    bool isTarget(int32_t id) const;
    int32_t getTargetCount() const { return count; }

    // ---- commands (codes: 0 remove, 1 learn or cancel, 3 add, 4 clear all)
    void cancel();
    void learn(int32_t id);
    // A ninth target is not kept, but the engine is still told.
    void add(int32_t id);
    void remove(int32_t id);
    void clearAll();

private:
    bool hasCommandParameter() const;
    bool send(int32_t target, int32_t code);

    AM_View_Interface* vi = nullptr;
    int32_t targets[kMaxTargets] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t count = 0;
};
