// The instrument and the map behind tests/fixtures/midiassign/full.midiassign.txt.
#pragma once

#include "support/FakeParameterProvider.h"
#include "voices/AM_MidiAssignMap.h"

#include <vector>

namespace ktest {

// Modules OSC1, FLT1 and ENV1 (also called Env1) with five parameters.
inline void addFixtureInstrument(FakeParameterProvider& p) {
    // The returned module indexes are 0, 1 and 2 only when the provider starts empty; the
    // parameter numbers below depend on that too.
    int32_t osc = p.addModule("OSC1", "Osc 1");
    int32_t flt = p.addModule("FLT1", "Filter 1");
    int32_t env = p.addModule("ENV1|Env1", "Envelope 1");
    // The rows in fixtureRows() name parameters by these numbers, so inserting or reordering one
    // here changes what the rows refer to.
    p.addParameter(osc, "Tune", "Tune");         // 0
    p.addParameter(osc, "Fine", "Fine Tune");    // 1
    p.addParameter(flt, "Cutoff", "Cutoff");     // 2
    p.addParameter(flt, "Reso", "Resonance");    // 3
    p.addParameter(env, "Attack|Att", "Attack"); // 4
}

// Builds one row from plain ints, narrowing all but the parameter to a byte. A parameter of -1
// marks a row without one. The row is flagged as coming from text, and encoderRemainder keeps
// whatever MidiAssignment starts with.
inline MidiAssignment fixtureRow(int ch, int ctl, int param, int mode, int page, int type, int pageOnly) {
    MidiAssignment r;
    r.channel = static_cast<uint8_t>(ch);
    r.controller = static_cast<uint8_t>(ctl);
    r.parameter = param;
    r.mode = static_cast<uint8_t>(mode);
    r.page = static_cast<uint8_t>(page);
    r.type = static_cast<uint8_t>(type);
    r.pageOnly = static_cast<uint8_t>(pageOnly);
    r.fromText = 1;
    return r;
}

// Every mode and type, rows with and without a parameter, a row on controller 0.
inline std::vector<MidiAssignment> fixtureRows() {
    // The first row reads channel 1, controller 74, parameter 2 (Cutoff), mode 1, page 0, type 2,
    // not page-only. Modes 1 to 5 carry the five parameters, one each; modes 0 and 6 to 14 have
    // -1. The last row repeats channel 1, controller 74 with mode 0, so that pair alone does not
    // identify a row.
    return {fixtureRow(1, 74, 2, 1, 0, 2, 0),     fixtureRow(0, 0, 0, 3, 1, 0, 1),
            fixtureRow(2, 5, 4, 2, 2, 3, 0),      fixtureRow(3, 21, 1, 4, 0, 1, 0),
            fixtureRow(3, 22, 3, 5, 1, 2, 1),     fixtureRow(1, 20, -1, 6, 0, 1, 0),
            fixtureRow(1, 23, -1, 7, 0, 0, 0),    fixtureRow(16, 100, -1, 8, 1, 2, 0),
            fixtureRow(16, 101, -1, 9, 1, 2, 0),  fixtureRow(16, 102, -1, 10, 2, 2, 1),
            fixtureRow(16, 103, -1, 11, 0, 2, 0), fixtureRow(16, 104, -1, 12, 0, 2, 0),
            fixtureRow(16, 105, -1, 13, 0, 1, 0), fixtureRow(16, 106, -1, 14, 0, 1, 0),
            fixtureRow(1, 74, -1, 0, 0, 2, 0)};
}

// The side numbers match page ids in this fixture: Main (1) has 2 on its right, Filters (2) has 1
// on its left, and 0 matches neither page.
inline MidiAssignPage fixturePage(const char* name, int id, int left, int right) {
    MidiAssignPage p;
    std::strncpy(p.name, name, sizeof p.name - 1);
    p.id = static_cast<uint8_t>(id);
    p.left = static_cast<uint8_t>(left);
    p.right = static_cast<uint8_t>(right);
    return p;
}

// Appends without clearing, so pass an empty map if it is to hold just the two pages and fifteen
// rows, in this order.
inline void fillFixtureMap(MidiAssignMap& map) {
    map.appendPage(fixturePage("Main", 1, 0, 2));
    map.appendPage(fixturePage("Filters", 2, 1, 0));
    for (const MidiAssignment& r : fixtureRows())
        map.appendAssignment(r);
}

// Compares field by field, so padding bytes cannot make equal rows differ; a field added to
// MidiAssignment must be added here to be compared.
inline bool sameRow(const MidiAssignment& a, const MidiAssignment& b) {
    return a.channel == b.channel && a.controller == b.controller && a.parameter == b.parameter &&
           a.mode == b.mode && a.page == b.page && a.encoderRemainder == b.encoderRemainder &&
           a.type == b.type && a.fromText == b.fromText && a.pageOnly == b.pageOnly;
}

} // namespace ktest
