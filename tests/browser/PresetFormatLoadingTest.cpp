/*
 * Builds small preset files by hand in the fxp, vstpreset, tfx and nksf containers, writes them to
 * a temporary folder and loads them through the preset list. Each load is judged by the list's
 * answer, by the engine's "Porta" value and, where a case names them, by log lines or message
 * boxes. The damaged files must leave the engine as it was, so a reader has to finish its checks
 * before any state is applied. The table tests build a new rig for each case, so no value or log
 * line carries over from one case to the next.
 */
#include "BrowserTestSupport.h"
#include "PresetFileContainerBytes.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The main list over "\Local" in a temporary folder; files are loaded through the list's entry point.
struct FormatLoadingRig {
    ktest::EngineViewMan vm;
    ktest::TempDir dir;
    // Holds a pointer to vm, so vm has to be declared above it: members are built in this order
    // and destroyed in reverse.
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    PresetFolder* local = nullptr;

    // The root has to exist before it can adopt a folder. The tree owns the adopted folder, and
    // local is a borrowed pointer that lasts no longer than the list.
    FormatLoadingRig() {
        auto* root = static_cast<PresetFolder*>(list.createRootFolder());
        local = root->adoptChild(std::make_unique<PresetFSFolder>("Local", dir.path()));
        list.selectFolder(local, false);
    }
    // The engine's state with "VCC" "Porta" at that value.
    std::string state(float porta) { return vm.presetWith("VCC", "Porta", porta); }
    float porta() { return vm.engine.value("VCC", "Porta"); }
    // The extension matters as much as the bytes: plain text named .nksfx is answered with the
    // nksf reader's own error, so the name picks the reader.
    bool load(const std::string& name, const std::string& bytes) {
        ktest::writeFile(dir / name, bytes);
        return list.loadFromFile(dir / name);
    }
};

struct CraftedFile {
    const char* label;
    const char* name;
    // A function and not a ready string, because the state text comes from the engine of the rig
    // that the case will run in.
    std::function<std::string(FormatLoadingRig&)> bytes;
    bool loads;
    std::vector<const char*> logLines; // each must appear in the log
};

} // namespace

TEST(PresetFormatLoading, CraftedFilesLoadFromTheirStateOrApplyNothingWithALogLine) {
    using namespace ktest;
    const std::vector<CraftedFile> cases = {
        {"fxp from offset 60",
         "Lead.fxp",
         [](FormatLoadingRig& r) { return fxpFile(r.state(21.0f)); },
         true,
         {}},
        {"fxp shorter than its header",
         "Short.fxp",
         [](FormatLoadingRig&) { return std::string(59, 'H'); },
         false,
         {"exception while trying to load VST2/fxp file: the file of 59 bytes is shorter than its 60-byte "
          "header"}},
        {"vstpreset VstW from 176",
         "W.vstpreset",
         [](FormatLoadingRig& r) {
             // The seven bytes of "Cont" are what the log reports as "size: 7".
             return vst3File({{"Comp", vstwChunk(r.state(21.0f))}, {"Cont", "1234567"}});
         },
         true,
         {"loading .vstpreset...", "loading Steinberg::Vst::kControllerState...", "size: 7",
          "loading Steinberg::Vst::kComponentState..."}},
        {"vstpreset from 4 behind a length",
         "L.vstpreset",
         [](FormatLoadingRig& r) {
             return vst3File({{"Comp", lengthChunk(r.state(21.0f))}});
         },
         true,
         {}},
        {"vstpreset with only a controller state",
         "C.vstpreset",
         [](FormatLoadingRig&) {
             // A controller state is read and logged but is not enough: without a component state
             // the load answers false.
             return vst3File({{"Cont", "1234567"}});
         },
         false,
         {"loading Steinberg::Vst::kControllerState...", "size: 7"}},
        {"vstpreset whose list runs past the end",
         "P.vstpreset",
         [](FormatLoadingRig& r) {
             // The chunk is the same as in the loading case above. Just the second argument
             // differs, so the refusal comes from the chunk list and not from the state.
             return vst3File({{"Comp", lengthChunk(r.state(21.0f))}}, 3);
         },
         false,
         {"loading failed obviously."}},
        {"vstpreset whose chunk runs past the end",
         "E.vstpreset",
         [](FormatLoadingRig& r) {
             // The claimed size is 2^40 bytes. Its low 32 bits are all zero, so a reader that
             // narrowed it to 32 bits would see 0 and miss the overrun. The offset 48 in the
             // message is the first byte after the VST3 file header.
             return vst3File({{"Comp", lengthChunk(r.state(21.0f)), std::uint64_t{1} << 40}});
         },
         false,
         {"exception while trying to load VST3/vstpreset file: the chunk at offset 48"}},
        {"vstpreset VstW chunk shorter than its prefix",
         "S.vstpreset",
         [](FormatLoadingRig&) {
             // Four bytes of mark and 100 of filling make 104, below the 176 that the prefix
             // needs.
             return vst3File({{"Comp", "VstW" + std::string(100, 'w')}});
         },
         false,
         {"is shorter than its 176-byte prefix"}},
        {"vstpreset without its header",
         "H.vstpreset",
         [](FormatLoadingRig&) { return std::string("VST3"); },
         false,
         {"loading failed obviously."}},
        {"tfx", "Lead.tfx", [](FormatLoadingRig& r) { return tfxFile(r.state(21.0f)); }, true, {}},
        {"tfx shorter than its header",
         "Short.tfx",
         [](FormatLoadingRig&) { return std::string(55, 'T'); },
         false,
         {"the file of 55 bytes is shorter than its 56-byte header."}},
        {"RIFF of another form as nksf",
         "Wave.nksf",
         [](FormatLoadingRig&) {
             std::string riff = "RIFF";
             // 16 counts what follows the size field: "WAVE", "fmt ", a 4-byte length and 4 bytes
             // of data. The RIFF is well formed, so its form type is what gets it refused.
             appendLe(riff, 16, 4);
             // The explicit length 8 is needed because the literal holds zero bytes; without it
             // the string would end after the first byte.
             return riff + "WAVEfmt " + std::string("\4\0\0\0abcd", 8);
         },
         false,
         {"exception while trying to load nksf: Not a NKS file"}},
        {"no RIFF at all as nksfx",
         "Text.nksfx",
         [](FormatLoadingRig&) { return std::string("just some text"); },
         false,
         {"exception while trying to load nksf: Not a NKS file"}},
    };
    for (const CraftedFile& c : cases) {
        SCOPED_TRACE(c.label);
        FormatLoadingRig rig;
        const std::string bytes = c.bytes(rig);
        // Capturing starts after the rig and the bytes are made, so what they may log cannot
        // satisfy an expected line.
        ktest::LogCapture log;
        EXPECT_EQ(rig.load(c.name, bytes), c.loads);
        // A new engine has 0 here and the crafted state holds 21, so a refused file that was
        // partly applied would show.
        EXPECT_FLOAT_EQ(rig.porta(), c.loads ? 21.0f : 0.0f);
        for (const char* line : c.logLines)
            EXPECT_TRUE(log.contains(line)) << line << "\n" << log.joined();
    }
}

TEST(PresetFormatLoading, TfxHeaderChecksRunInOrderAndTheFirstFailureStops) {
    using ktest::fourCC;
    // The plug-in id is reported as a signed number, unlike the other ids, so the expected text is
    // built from the cast value. In the case below 0xFFFFFFFE is therefore printed as -2.
    const std::int32_t pluginId = static_cast<std::int32_t>(fourCC("TpQ4"));
    struct Case {
        const char* label;
        std::function<void(ktest::TfxHeader&)> change;
        std::string message; // after "Error reading <path>: "
        std::vector<const char*> notChecked;
    };
    const std::vector<Case> cases = {
        {"size",
         [](ktest::TfxHeader& h) { h.size = 1000; },
         "filesize mismatch. file: 1001 header: 1000.",
         {"version mismatch"}},
        {"version",
         [](ktest::TfxHeader& h) { h.version = 2; },
         "version mismatch. expected: 1 header: 2.",
         {"manufacturer mismatch"}},
        {"manufacturer",
         [](ktest::TfxHeader& h) { h.manufacturer = fourCC("TQfY"); },
         "manufacturer mismatch. expected: " + std::to_string(fourCC("TQfX")) +
             " header: " + std::to_string(fourCC("TQfY")) + ".",
         {"product mismatch", "pluginID mismatch", "chunk ID mismatch"}},
        {"product",
         [](ktest::TfxHeader& h) { h.product = fourCC("XpQ4"); },
         "product mismatch. expected: " + std::to_string(fourCC("TpQ4")) +
             " header: " + std::to_string(fourCC("XpQ4")) + ".",
         {"pluginID mismatch"}},
        {"plug-in id (signed)",
         [](ktest::TfxHeader& h) { h.pluginId = 0xFFFFFFFEu; },
         "pluginID mismatch. expected: " + std::to_string(pluginId) + " header: -2.",
         {"chunk ID mismatch"}},
        {"chunk id",
         [](ktest::TfxHeader& h) { h.chunkId = fourCC("tavR"); },
         "chunk ID mismatch. expected: " + std::to_string(fourCC("tavr")) +
             " header: " + std::to_string(fourCC("tavR")) + ".",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FormatLoadingRig rig;
        ktest::TfxHeader header;
        // One field is spoiled per case and the others keep their defaults, so the message can be
        // traced to that field.
        c.change(header);
        // 945 bytes of state make a file of 1001 bytes.
        std::string state = rig.state(21.0f);
        // Cuts the text or pads it with newlines, whatever its own length; the 56-byte header
        // makes up the rest of the 1001.
        state.resize(945, '\n');
        // The size message quotes 1001 literally, so a changed header length should stop the test
        // here and not as a puzzling text mismatch.
        ASSERT_EQ(ktest::tfxFile(state, header).size(), 1001u);
        ktest::LogCapture log;
        EXPECT_FALSE(rig.load("Bad.tfx", ktest::tfxFile(state, header)));
        EXPECT_FLOAT_EQ(rig.porta(), 0.0f);
        EXPECT_TRUE(log.contains("Error reading " + (rig.dir / "Bad.tfx").string() + ": " + c.message))
            << log.joined();
        for (const char* later : c.notChecked)
            EXPECT_FALSE(log.contains(later)) << later;
    }
}

TEST(PresetFormatLoading, OnlyALoadThatSucceededReportsANewerVersion) {
    FormatLoadingRig rig;
    std::string future = rig.state(9.0f);
    // The match begins at the newline, so the number starts 5 characters on. With the match at 10
    // and the next newline at 19, the replaced part is 15 to 18, 19 - 10 - 5 = 4 characters. The
    // search for the end starts at at + 1 to step over the newline already matched.
    const std::size_t at = future.find("\nRev=");
    ASSERT_NE(at, std::string::npos);
    future.replace(at + 5, future.find('\n', at + 1) - at - 5, "99999");

    ktest::TfxHeader oldVersion;
    oldVersion.version = 7;
    EXPECT_FALSE(rig.load("Future.tfx", ktest::tfxFile(future, oldVersion)));
    // The future state is present, but as a controller state, which does not load a preset, so its
    // version must not be reported.
    EXPECT_FALSE(rig.load("Future.vstpreset", ktest::vst3File({{"Cont", future}})));
    EXPECT_TRUE(rig.vm.boxes.empty());
    EXPECT_TRUE(rig.load("Future.fxp", ktest::fxpFile(future)));
    ASSERT_EQ(rig.vm.boxes.size(), 1u);
    EXPECT_EQ(rig.vm.boxes[0].first, "Plug-In too old for Preset!");
}

TEST(PresetFormatLoading, AnExportedNksFileLoadsBackAndNamesThePreset) {
    FormatLoadingRig rig;
    rig.vm.engine.set("VCC", "Porta", 17.0f);
    const fs::path file = rig.dir / "Bright.nksf";
    ASSERT_TRUE(rig.list.saveNksPreset("Bright", file));
    // Moves the engine away from the exported value, so 17 can come back from the file alone.
    rig.vm.engine.set("VCC", "Porta", 3.0f);
    ASSERT_TRUE(rig.list.loadFromFile(file));
    EXPECT_FLOAT_EQ(rig.porta(), 17.0f);
    EXPECT_EQ(rig.vm.text("PCore", "PFile"), "Bright.nksf");
    EXPECT_EQ(rig.vm.text("PCore", "PFold"), "\\Local");
}
