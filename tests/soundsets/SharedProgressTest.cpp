/*
 * Checks the progress record that a job thread writes while another thread polls it. `getMessage`
 * hands out a bare pointer, so the tests pin down how long such a text lives and when a new one is
 * stored. The threaded test then copies messages during constant writing and looks for mixed ones.
 */
#include "soundsets/SharedProgress.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

TEST(SharedProgress, StartsEmptyAndUnfinished) {
    SharedProgress progress;
    EXPECT_STREQ(progress.getMessage(), "");
    EXPECT_EQ(progress.getFraction(), 0.0f);
    EXPECT_EQ(progress.getCurrent(), 0);
    EXPECT_EQ(progress.getTotal(), 0);
    EXPECT_FALSE(progress.isFinished());
}

TEST(SharedProgress, KeepsTheNewestTextAndTheNumbers) {
    SharedProgress progress;
    progress.addMessage("preparing installation");
    progress.setFraction(42.5f);
    progress.setCurrent(2);
    progress.setTotal(3);
    progress.setFinished();
    EXPECT_STREQ(progress.getMessage(), "preparing installation");
    EXPECT_EQ(progress.getFraction(), 42.5f);
    EXPECT_EQ(progress.getCurrent(), 2);
    EXPECT_EQ(progress.getTotal(), 3);
    EXPECT_TRUE(progress.isFinished());
}

TEST(SharedProgress, ATextEqualToTheNewestIsNotAddedAgain) {
    SharedProgress progress;
    const char* first = progress.getMessage();
    progress.addMessage(""); // equal to the empty start text
    // EXPECT_EQ on char pointers compares addresses, so this proves that no new text was stored.
    EXPECT_EQ(progress.getMessage(), first);

    progress.addMessage("installing 'A'");
    const char* installing = progress.getMessage();
    // The temporary string has its own address, so the match must be made by content.
    progress.addMessage(std::string("installing 'A'"));
    EXPECT_EQ(progress.getMessage(), installing); // the same stored text, not a new one

    progress.addMessage("scanning");
    // Only the newest text is compared. "scanning" came between, so this equal text is stored
    // again at a new address.
    progress.addMessage("installing 'A'");
    EXPECT_STREQ(progress.getMessage(), "installing 'A'");
    EXPECT_NE(progress.getMessage(), installing);
    EXPECT_STREQ(installing, "installing 'A'"); // an earlier text stays valid and unchanged
}

namespace {

// Message i: its number, then a run of one letter whose length and letter follow from the number,
// so a copy mixing two texts is caught.
std::string textOf(int i) {
    // Lengths run from 20 to 319. Message 27, for example, is "27:" followed by 47 times 'b'.
    return std::to_string(i) + ":" + std::string(20 + i % 300, static_cast<char>('a' + i % 26));
}

bool isWholeText(const std::string& copy) {
    if (copy.empty()) return true; // the start text
    const std::size_t colon = copy.find(':');
    if (colon == std::string::npos) return false;
    // stoi throws when the number is garbled or too large, which also counts as a torn copy.
    try {
        return copy == textOf(std::stoi(copy.substr(0, colon)));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TEST(SharedProgressThreads, EveryCopyOfTheMessageIsOneWholeText) {
    SharedProgress progress;
    constexpr int kMessages = 10000;
    std::atomic<bool> writing{true};
    std::thread job([&] {
        for (int i = 1; i <= kMessages; ++i) {
            progress.addMessage(textOf(i));
            progress.setFraction(static_cast<float>(i) / kMessages * 100.0f);
        }
        progress.setFinished();
        // Cleared last, so the polling loop covers the whole run of writes.
        writing = false;
    });
    int copies = 0, torn = 0;
    // The second condition forces one copy even if the job ends before the loop starts.
    while (writing || copies == 0) {
        const std::string copy = progress.getMessage();
        if (!isWholeText(copy)) ++torn;
        const float fraction = progress.getFraction();
        if (fraction < 0.0f || fraction > 100.0f) ++torn;
        ++copies;
    }
    job.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(copies, 0);
    // After the join the last message must be the newest: "10000:" and 120 times 'q'.
    EXPECT_EQ(std::string(progress.getMessage()), textOf(kMessages));
    EXPECT_TRUE(progress.isFinished());
}
