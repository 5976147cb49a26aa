// A view manager stand-in for shape tests: real named colours, the two parameter readouts with a
// record of what was published, and a host that records what the graphic broadcasts.
#pragma once

#include "foundation/AM_ObjectHost.h"
#include "graphics/ColourTree.h"
#include "guibase/AM_ParameterReadout.h"

#include <vector>

namespace ktest {

class RecordingHost : public AM_ObjectHost {
public:
    RecordingHost() : AM_ObjectHost(16) {}
    struct Sent {
        uint32_t mask;
        int32_t kind, index;
        void* data;
    };
    void broadcast(AM_Object* sender, uint32_t mask, int32_t kind, int32_t index, void* data) override {
        sent.push_back({mask, kind, index, data});
        AM_ObjectHost::broadcast(sender, mask, kind, index, data);
    }
    int count(uint32_t mask, int32_t kind) const {
        int n = 0;
        for (const Sent& s : sent)
            n += s.mask == mask && s.kind == kind;
        return n;
    }
    std::vector<Sent> sent;
};

class ShapeOwner : public ColourTree {
public:
    AM_ParameterReadout* getParameterReadout(int i) override {
        return i == 0 || i == 1 ? &readouts[i] : nullptr;
    }
    void publishParameterReadout(int i, int32_t state) override {
        readouts[i].state = state;
        published.push_back(i);
    }
    // A colour of the manager's list.
    AM_Colour* colour(const char* name, uint32_t rgba) {
        auto* c = new AM_Colour(this, name, rgba);
        addColour(c);
        return c;
    }

    AM_ParameterReadout readouts[2];
    std::vector<int> published;
};

} // namespace ktest
