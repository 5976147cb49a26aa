// The engine root's block entries and MIDI inputs, handed to its AM_BlockProcessor, and what the
// block processing asks of the engine root: preferences, InterCom, meters, CPU load, stopwatch.
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_MainLoopCircuit.h"
#include "foundation/AM_AudioThread.h"
#include "params/AM_CoreParameters.h"
#include "params/AM_ParaMan.h"
#include "params/ParameterInfo.h"

void AM_AudioMan::attachBlockProcessing() {
    block.attach(*context, *mainCircuit);
    block.setMidiChain(nextMidiLink);
    mainCircuit->watchValueChanges(paraMan);
    const std::int32_t fixed = paraMan->getFixedFirstLocal();
    channelLayoutValue =
        static_cast<const std::int32_t*>(paraMan->getParameterPointer(fixed + AM_Core::kChLay));
    surroundOptionValue =
        static_cast<const std::int32_t*>(paraMan->getParameterPointer(fixed + AM_Core::kSurrO));
    prepareBlock();
    block.lastOutputGain = mainCircuit->getOutputLevel() * 0.01f;
}

// The configuration and the flags other threads set, copied in at the start of every entry.
void AM_AudioMan::prepareBlock() {
    block.inputCount = description.inputCount;
    block.outputCount = description.outputCount;
    block.channelRenderMode = description.channelRenderMode;
    block.internalChannels = internalChannels;
    block.renderMode = renderMode;
    block.latencyReportMode = static_cast<std::int32_t>(latencyReportMode);
    block.hostBypassed = hostBypassed.load(std::memory_order_relaxed);
    if (modulationRebuildPending.exchange(false, std::memory_order_acq_rel))
        block.rebuildModulationPending = true;
}

// Every block entry renders only while no state loads (see AM_StateLoadGate).
bool AM_AudioMan::enterBlock() {
    if (!paraMan) return true;
    if (!paraMan->getStateLoadGate().enterBlock()) {
        block.skipWhileLoading();
        return false;
    }
    // The audio thread's sets made before the block (an editor's edits, events between blocks)
    // apply before its first events, as they were made before them.
    AM_AudioThread::Scope audioThread;
    paraMan->applyWaitingSets();
    return true;
}

void AM_AudioMan::leaveBlock() {
    if (paraMan) paraMan->getStateLoadGate().leaveBlock();
}

void AM_AudioMan::process() {
    if (!enterBlock()) return;
    prepareBlock();
    block.process();
    leaveBlock();
}

void AM_AudioMan::processMultiChannel() {
    if (!enterBlock()) return;
    prepareBlock();
    block.processMultiChannel();
    leaveBlock();
}

void AM_AudioMan::processMultiOut() {
    if (!enterBlock()) return;
    prepareBlock();
    block.processMultiOut();
    leaveBlock();
}

void AM_AudioMan::applyWaitingParameterSets() {
    if (paraMan) paraMan->applyWaitingSets();
}

void AM_AudioMan::setProcessingActive(bool active) {
    if (paraMan) paraMan->setEngineActive(active);
}

void AM_AudioMan::processChunks16() {
    if (!enterBlock()) return;
    prepareBlock();
    block.processChunks16();
    leaveBlock();
}

void AM_AudioMan::reset() {
    prepareBlock();
    block.reset();
}

void AM_AudioMan::measureLevels(int which, int channels, int frames) {
    block.measureLevels(which, channels, frames);
}
void AM_AudioMan::rebuildModulationTables() {
    block.rebuildModulationTables();
}
void AM_AudioMan::presetFade() {
    block.presetFade();
}

// ---------------------------------------------------------------- MIDI inputs

// Hosts deliver events and parameter changes on their audio thread, inside or between blocks: the
// marker makes everything they reach (parameter manager, modules, queue, log) take its
// non-blocking path.
// With a dispatch listener (the adapter's block) events go straight to the modules: they pass the
// state gate as a block does, and are dropped while a state loads (the fade resets the tree after).
void AM_AudioMan::receiveMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                                   std::int32_t timestamp) {
    AM_AudioThread::Scope audioThread;
    const bool direct = block.midiInput.getDispatchListener() != nullptr && paraMan;
    if (direct && !paraMan->getStateLoadGate().enterBlock()) return;
    block.midiInput.receiveMidiEvent(type, id, field1, field2, timestamp);
    if (direct) paraMan->getStateLoadGate().leaveBlock();
}

std::int32_t AM_AudioMan::receiveMidiBytes(const std::uint8_t* bytes, std::int32_t length,
                                           std::int32_t timestamp) {
    AM_AudioThread::Scope audioThread;
    const bool direct = block.midiInput.getDispatchListener() != nullptr && paraMan;
    if (direct && !paraMan->getStateLoadGate().enterBlock()) return 0;
    const std::int32_t used = block.midiInput.receiveMidiBytes(bytes, length, timestamp);
    if (direct) paraMan->getStateLoadGate().leaveBlock();
    return used;
}

void AM_AudioMan::setParameterNow(std::int32_t id, float value) {
    if (paraMan) paraMan->setParam(id, value, context ? context->sampleRate : 0.0f, false);
}

// ---------------------------------------------------------------- what the block processing asks

void AM_AudioMan::turnBaseLatencyOn() {
    setPreference("BaseLatencyBuffer16", "YES");
    // Without shared preferences the engine value alone says so; otherwise every odd block would
    // ask again.
    if (getAudioPreference(1) == 0) applyAudioPreference(1, 1);
    messageToInterCom("ViewMan", "COM_LATENCY_EMERGENCY", "reset");
}

void AM_AudioMan::pollMeters(std::int32_t frames) {
    if (paraMan) paraMan->pollMeters(frames);
}

void AM_AudioMan::setCpuLoad(float load) {
    if (paraMan) paraMan->setCpuLoad(load);
}

float* AM_AudioMan::getParameterValueAddress(std::int32_t id) {
    const ParameterInfo* info = getParameterRecord(id);
    AM_AudioObject* module = info ? getModuleByIndex(info->moduleIndex) : nullptr;
    return module ? static_cast<float*>(module->getParameterPointer(info->parameterIndex)) : nullptr;
}

const ParameterInfo* AM_AudioMan::getParameterRecord(std::int32_t id) {
    return paraMan ? paraMan->getInfo(id) : nullptr;
}

float* AM_AudioMan::getMeterVariable(Meter meter) {
    switch (meter) {
    case Meter::kMidiActivity:
        return &block.midiLed;
    case Meter::kChannelMeter:
        return &channelMeter;
    case Meter::kInputVU:
        return &block.meters.inVU;
    case Meter::kInputPeak:
        return &block.meters.inPeak;
    case Meter::kOutputVU:
        return &block.meters.outVU;
    case Meter::kOutputPeak:
        return &block.meters.outPeak;
    }
    return nullptr;
}
