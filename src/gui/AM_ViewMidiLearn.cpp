// The editor's MIDI-learn targets and the commands it writes to "PCore" "MidiC".
#include "gui/AM_ViewMidiLearn.h"

#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

bool AM_ViewMidiLearn::hasCommandParameter() const {
    return vi && vi->findParameterByName("PCore", "MidiC");
}

bool AM_ViewMidiLearn::send(int32_t target, int32_t code) {
    // The parameter is looked up on each send, so no id is kept that a later attach() could make
    // stale.
    const ParameterInfo* info = vi ? vi->findParameterByName("PCore", "MidiC") : nullptr;
    if (!info) return false;
    const int32_t record[2] = {target, code};
    vi->view_setParameter(static_cast<int32_t>(info->ParamID), record);
    return true;
}

void AM_ViewMidiLearn::clearTargets() {
    // Entries past the first may keep old ids; count alone decides which are valid, and isTarget()
    // stops there.
    targets[0] = -1;
    count = 0;
}

void AM_ViewMidiLearn::setTarget(int32_t id) {
    targets[0] = id;
    count = 1;
}

bool AM_ViewMidiLearn::isTarget(int32_t id) const {
    for (int32_t i = 0; i < count; ++i)
        if (targets[i] == id) return true;
    return false;
}

void AM_ViewMidiLearn::cancel() {
    if (!hasCommandParameter()) return;
    clearTargets();
    // Cancelling uses the learn code with -1 in place of a parameter id.
    send(-1, 1);
}

void AM_ViewMidiLearn::learn(int32_t id) {
    if (!hasCommandParameter()) return;
    setTarget(id);
    send(id, 1);
}

void AM_ViewMidiLearn::add(int32_t id) {
    if (!hasCommandParameter()) return;
    // Ids are not compared with those present, so adding one twice uses two places.
    if (count < kMaxTargets) targets[count++] = id;
    send(id, 3);
}

void AM_ViewMidiLearn::remove(int32_t id) {
    if (!hasCommandParameter()) return;
    // Removing one id empties the whole local target list, while the engine is told only about
    // that id.
    clearTargets();
    send(id, 0);
}

void AM_ViewMidiLearn::clearAll() {
    if (!hasCommandParameter()) return;
    clearTargets();
    send(0, 4);
}
