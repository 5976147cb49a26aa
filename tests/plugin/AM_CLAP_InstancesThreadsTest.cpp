// CLAP instances created, initialised, activated, run and destroyed on four threads at once, each
// thread with its own init/deinit of clap_entry, as a host that scans in parallel calls them.
#include "ClapTestHost.h"
#include "InstanceRounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A scanner's look at the library between two instances: init, the descriptor, deinit.
bool clapScanFinds() {
    const clap_plugin_entry_t& entry = ctest::TestHost::entry();
    if (!entry.init("/tests/Korvane.clap")) return false;
    const auto* factory = ctest::TestHost::factory();
    const clap_plugin_descriptor_t* d =
        factory->get_plugin_count(factory) == 1 ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    const bool found = d != nullptr && std::strcmp(d->id, "com.tavr.Korvane") == 0;
    entry.deinit();
    return found;
}

bool clapInstanceLife() {
    ctest::TestHost host;
    for (int scan = 0; scan < 200; ++scan)
        if (!clapScanFinds()) return false;
    if (host.create() == nullptr) return false;
    if (!host.activate(48000.0, 512) || !host.startProcessing()) return false;
    ctest::InputEvents notes;
    notes.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.8);
    bool finite = host.process(256, &notes) != CLAP_PROCESS_ERROR;
    for (int block = 0; block < 3; ++block) {
        finite = finite && host.process(256) != CLAP_PROCESS_ERROR;
        for (std::uint32_t i = 0; i < 256; ++i)
            finite = finite && std::isfinite(host.left[i]);
    }
    host.destroy();
    return finite;
}

} // namespace

TEST(AM_PluginInstancesThreads, ClapEntryServesFourThreadsCreatingAndDestroyingAtOnce) {
    EXPECT_EQ(ktest::failedInstanceLives(4, 20, clapInstanceLife), 0);
    // The last deinit emptied the tables, and a later init builds them again.
    ctest::TestHost after;
    const auto* factory = ctest::TestHost::factory();
    EXPECT_EQ(factory->get_plugin_count(factory), 1u);
    ASSERT_NE(factory->get_plugin_descriptor(factory, 0), nullptr);
    EXPECT_STREQ(factory->get_plugin_descriptor(factory, 0)->id, "com.tavr.Korvane");
    EXPECT_NE(after.create(), nullptr);
}
