// handleMidiController with 1023 assignments in the map, per message, as the audio thread
// delivers it.
#include "engineroot/Korvane_AudioMan.h"
#include "engineroot/Korvane_ProductModules.h"
#include "foundation/AM_AudioThread.h"
#include "params/AM_ParaMan.h"
#include "support/UseHome.h"
#include "voices/AM_MidiAssignMap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Times one controller message against a full assignment map. An engine is started with a
// temporary home folder and its map is filled under the lock; the loop then sends messages inside
// an audio-thread scope. Once that scope has closed, the queued MIDI work is run, the map is
// emptied and the folder is removed.
void BM_HandleMidiController1023Assignments(benchmark::State& state) {
    char folder[] = "/tmp/korvane-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ktest::useHome(folder);
    Korvane_AudioMan engine(Korvane_AudioMan::kPluginId, &Korvane_productModules());
    engine.engage();
    MidiAssignMap* map = engine.getMidiAssignMap();
    const std::int32_t target = engine.getParameter("VCC", "Porta");
    map->lock();
    for (std::int32_t i = 0; i < MidiAssignMap::kMaxRows; ++i) {
        MidiAssignment& row = map->row(i);
        row = MidiAssignment();
        // The controllers cycle through 2 to 101, so no row filled here can match 110.
        row.controller = static_cast<std::uint8_t>(2 + i % 100); // most rows miss controller 110
        row.parameter = target;
        row.mode = 1;
        row.type = 2;
    }
    // Puts the one match in the last row, the worst place for a scan from the front.
    map->row(MidiAssignMap::kMaxRows - 1).controller = 110;
    map->setNumberOfMIDIassigns(MidiAssignMap::kMaxRows);
    map->unlock();
    std::int32_t value = 0;
    {
        AM_AudioThread::Scope audio;
        for (auto _ : state) {
            engine.handleMidiController(0, 110, value, 0);
            // Wraps from 127 to 0, which stays in the 7-bit MIDI range and makes each message
            // differ from the one before.
            value = (value + 1) & 127;
        }
    }
    engine.runQueuedMidiWork();
    map->lock();
    map->setNumberOfMIDIassigns(0);
    map->unlock();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_HandleMidiController1023Assignments);

} // namespace
