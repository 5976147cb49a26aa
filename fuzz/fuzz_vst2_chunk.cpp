// The VST2 chunk a host hands back (a bank's "#pgm=" line and the preset text, or a program's
// text) into one live instance through VSTPluginMain and effSetChunk, with the MIDI bytes of
// effProcessEvents after it: any bytes load or are refused, never crash, never read past the size.
#include "plugin/vst2/AM_VST2_Main.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

VstIntPtr fuzzHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

AEffect* instance() {
    static AEffect* effect = [] {
        AEffect* e = VSTPluginMain(&fuzzHost);
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
        return e;
    }();
    return effect;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AEffect* e = instance();
    // An exact copy: the plug-in must stay inside size, which the sanitizer sees at the heap block's end.
    std::vector<std::uint8_t> copy(data, data + size);
    e->dispatcher(e, effSetChunk, size > 0 ? data[0] & 1 : 0, static_cast<VstIntPtr>(size), copy.data(),
                  0.0f);
    VstMidiEvent midi[2] = {};
    VstEvents events{};
    for (std::size_t i = 0; i < 2 && i * 3 + 2 < size; ++i) {
        midi[i].type = kVstMidiType;
        midi[i].byteSize = sizeof(VstMidiEvent);
        std::memcpy(midi[i].midiData, data + i * 3, 3);
        midi[i].deltaFrames = static_cast<std::int8_t>(data[i * 3 + 2]);
        events.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
        ++events.numEvents;
    }
    e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
    return 0;
}
