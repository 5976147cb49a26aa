// What the engine takes from a preset file or a host: a ".vkp" or ".fxp" holding this product's
// state, and no damaged copy of a state it wrote.
#include "engine/KorvaneRig.h"
#include "engineroot/ProgramFileImage.h"
#include "presetfile/AM_HostStateCheck.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using ktest::KorvaneEngine;
using ktest::programFile;

namespace {

// Copies the text by its reported length, not up to the first zero. The copy lets states taken at
// different times be compared, whatever the engine later does with its own buffer.
std::string stateOf(KorvaneEngine& engine, bool sealed) {
    std::int32_t length = 0;
    const char* text =
        sealed ? engine.getHostStateInfo(&length, 0, nullptr) : engine.getStateInfo(&length, 0, nullptr);
    return std::string(text, static_cast<std::size_t>(length));
}

// Pseudo-random bytes from a fixed seed, so each run tests the same input. The unsigned arithmetic
// wraps at 32 bits by definition, and the top eight bits are used because the low bits of such a
// generator repeat after short periods.
std::string noise(std::size_t n) {
    std::string bytes(n, '\0');
    std::uint32_t x = 2718;
    for (char& c : bytes)
        c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    return bytes;
}

} // namespace

TEST(AM_AudioManPresetFile, LoadsOnlyAFileHoldingThisProductsStateAndRefusesTheRestWithOneLine) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    const std::string state = stateOf(engine, false);
    // The refused program files each spoil a different part, such as the magic, the kind, one of
    // the two sizes or the content, around a state that would otherwise load. A wrong result
    // therefore points to the check that failed.
    const struct {
        const char* file;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"state.vkp", state, true},
        {"sealed.vkp", stateOf(engine, true), true},
        {"program.fxp", programFile(state), true},
        {"noise.vkp", noise(3000), false},
        {"noise.fxp", noise(3000), false},
        {"noise behind a program header.fxp", programFile(noise(3000)), false},
        {"another magic.fxp", programFile(state, "CcnX"), false},
        {"a list of values.fxp", programFile(state, "CcnK", "FxCk"), false},
        {"a size that is not the file's.fxp", programFile(state, "CcnK", "FPCh", 4), false},
        {"a chunk size that is not the file's.fxp", programFile(state, "CcnK", "FPCh", 0, -1), false},
        {"a header alone.fxp", programFile(""), false},
        {"a line of text.vkp", "not a state\n", false},
        {"empty.vkp", "", false},
    };
    for (const auto& c : cases) {
        const std::filesystem::path path = folder.dir / c.file;
        ktest::writeFile(path, c.bytes);
        // Taken again for each case. A refused file has to leave the state identical byte for
        // byte, so no value may be applied before the whole file is accepted.
        const std::string before = stateOf(engine, false);
        ktest::LogCapture log;
        EXPECT_EQ(engine.loadPreset(path), c.loads) << c.file;
        // Counted rather than searched for, so that a refusal reported twice fails as well.
        EXPECT_EQ(log.count("ERROR: Could not load preset at"), c.loads ? 0 : 1) << c.file;
        if (!c.loads) {
            EXPECT_EQ(stateOf(engine, false), before) << c.file << " changed the sound";
        }
    }
}

// A saved state damaged in the ways files and hosts damage them: the sealed state refuses every
// copy; one written before states were sealed still refuses what its structure shows.
TEST(AM_AudioManPresetFile, DamagedCopiesOfASavedStateAreRefused) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    for (const bool sealed : {true, false}) {
        SCOPED_TRACE(sealed ? "sealed" : "without a seal");
        const std::string good = stateOf(engine, sealed);
        // The damage below cuts and searches at the fixed offsets 40 and 100, which must lie well
        // inside the text.
        ASSERT_GT(good.size(), 200u);
        std::string why;
        ASSERT_TRUE(AM_HostStateCheck::isOwnState(good, "Korvane", &why)) << why;
        const std::size_t middle = good.size() / 2, line = good.find('\n', 40);
        std::string changed = good;
        // Flipping one bit guarantees a different byte while the length and every other byte stay
        // the same.
        changed[middle] = static_cast<char>(changed[middle] ^ 0x04);
        // Drops the newline found above and the text behind it, up to but not including the next
        // newline. For a\nb\nc with the first newline at 1 this leaves a\nc, so the line structure
        // stays whole.
        const std::string withoutLine = good.substr(0, line) + good.substr(good.find('\n', line + 1));
        const struct {
            const char* what;
            std::string bytes;
            bool refusedWithoutSeal; // what the structure alone shows
        } damaged[] = {
            {"cut by one byte", good.substr(0, good.size() - 1), false},
            {"a byte changed", changed, false},
            {"a zero inserted", good.substr(0, 100) + std::string(1, '\0') + good.substr(100), true},
            {"a random tail", good + noise(64), true},
            {"the state twice", good + good, true},
            {"a line removed", withoutLine, false},
            {"a 100,000-character name", "#pgm=" + std::string(100000, 'n') + "\n" + good, true},
        };
        for (const auto& d : damaged) {
            // A sealed state must refuse every row. Without the seal, rows such as a removed line
            // still look well formed, so they are skipped there; the test doesn't claim that they
            // are accepted.
            const bool expectRefused = sealed || d.refusedWithoutSeal;
            if (!expectRefused) continue;
            EXPECT_FALSE(AM_HostStateCheck::isOwnState(d.bytes, "Korvane", &why)) << d.what;
        }
    }
    // The engine reads a sealed state as the one it wrote.
    const std::string sealed = stateOf(engine, true);
    // A second engine is used so that equal states can come only from the text, not from values
    // that were already there.
    KorvaneEngine other;
    other.engage();
    ASSERT_TRUE(other.setStateInfo(sealed.data(), static_cast<std::int32_t>(sealed.size()), 0));
    EXPECT_EQ(stateOf(other, false), stateOf(engine, false));
}

// Blank lines behind a state's first line keep its structure: a few load, a file or a host state
// larger than any the product writes is refused before the reader sees it, with one line.
TEST(AM_AudioManPresetFile, AStateOrFileLargerThanAnyThisProductWritesIsRefused) {
    ktest::KorvaneDataFolder folder;
    KorvaneEngine engine;
    engine.engage();
    const std::string state = stateOf(engine, false);
    // The position after the newline, so the blank lines go between the complete first line and
    // the rest.
    const std::size_t firstLine = state.find('\n') + 1;
    auto padded = [&](std::size_t blankLines) {
        return state.substr(0, firstLine) + std::string(blankLines, '\n') + state.substr(firstLine);
    };
    const std::string before = stateOf(engine, false);
    // As many blank lines as kMaxStateBytes already fill the bound by themselves, and the state's
    // own text carries the total past it.
    const struct {
        const char* file;
        std::size_t blankLines;
        bool loads;
    } cases[] = {
        {"a few blank lines.vkp", 1000, true},
        {"blank lines past the bound.vkp", AM_HostStateCheck::kMaxStateBytes, false},
        {"blank lines past the bound.fxp", AM_HostStateCheck::kMaxStateBytes, false},
    };
    for (const auto& c : cases) {
        const std::filesystem::path path = folder.dir / c.file;
        const std::string text = padded(c.blankLines);
        ktest::writeFile(path, path.extension() == ".fxp" ? programFile(text) : text);
        ktest::LogCapture log;
        EXPECT_EQ(engine.loadPreset(path), c.loads) << c.file;
        EXPECT_EQ(log.count("ERROR: Could not load preset at"), c.loads ? 0 : 1) << c.file;
        // Holds for the file that loads too, since its text is this engine's own state with blank
        // lines added.
        EXPECT_EQ(stateOf(engine, false), before) << c.file;
        // Removed at once, because the refused files are larger than the bound and needn't pile up
        // in the folder.
        std::filesystem::remove(path);
        // The same text from a host.
        ktest::LogCapture hostLog;
        EXPECT_EQ(engine.setStateInfo(text.data(), static_cast<std::int32_t>(text.size()), 0), c.loads)
            << c.file;
        EXPECT_EQ(hostLog.count("AM_AudioMan::setStateInfo refused"), c.loads ? 0 : 1) << c.file;
    }
}
