// An offline render (qtractor's export) through clap_entry: the host's thread check says the
// process calls are not on an audio thread, and the plug-in renders the same samples all the same,
// with one log line per activation instead of one per block.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clapoffline {

// Two seconds of a held note at 48 kHz in blocks of 256, the left channel.
std::vector<float> renderHeldNote(ctest::TestHost& host) {
    std::vector<float> all;
    for (int block = 0; block < 375; ++block) {
        ctest::InputEvents in;
        if (block == 0) in.note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 0.9);
        EXPECT_EQ(host.process(256, &in), CLAP_PROCESS_CONTINUE) << "block " << block;
        all.insert(all.end(), host.left.begin(), host.left.begin() + 256);
    }
    return all;
}

int linesWith(const ctest::TestHost& host, const std::string& fragment) {
    int n = 0;
    for (const std::string& line : host.log)
        n += line.find(fragment) != std::string::npos;
    return n;
}

} // namespace clapoffline

TEST(ClapOfflineRender, AHostWhoseThreadCheckSaysNotAudioRendersTheSameSamples) {
    ctest::TestHost live;
    live.ready();
    const std::vector<float> heard = clapoffline::renderHeldNote(live);

    ctest::TestHost offline;
    offline.audioRole = ctest::Role::kOther;
    offline.ready();
    ASSERT_TRUE(offline.processing) << offline.joinedLog();
    const std::vector<float> exported = clapoffline::renderHeldNote(offline);

    ASSERT_EQ(heard.size(), exported.size());
    float peak = 0.0f;
    for (float s : heard)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.01f) << "the note sounds";
    EXPECT_EQ(heard, exported);
    EXPECT_EQ(clapoffline::linesWith(offline, "is not on an audio thread"), 1) << offline.joinedLog();
    EXPECT_EQ(clapoffline::linesWith(offline, "thread-error"), 0);

    // A new activation logs it once more.
    offline.stopProcessing();
    offline.plugin->deactivate(offline.plugin);
    ASSERT_TRUE(offline.activate());
    ASSERT_TRUE(offline.startProcessing());
    EXPECT_EQ(offline.process(256), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(clapoffline::linesWith(offline, "is not on an audio thread"), 2);
}
