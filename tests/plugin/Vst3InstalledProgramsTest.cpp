// The installed VST3 and VST2 files offer the shipped factory bank as their programs, as a host
// lists them: every preset once, by its name, category after category; choosing one loads it.
#include "Vst2Host.h"
#include "Vst3TestHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace vtest;

namespace {

// Installs the plugin component into a temporary prefix and compares the program names that two
// plugin formats report with the preset files in the installed data folder. The files are the
// reference: shippedPresets maps each name to its category folder, and expectTheBank checks a
// host's list against that map. The VST3 list is read through dlopen and the raw factory, the VST2
// list through a host class, which also selects a program and reads its name back. run silences a
// shell command and returns its exit code, or -1 if it did not exit normally.
int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The presets as they lie in an installed bank: name -> category folder.
std::map<std::string, std::string> shippedPresets(const fs::path& data) {
    std::map<std::string, std::string> shipped;
    // Presets/Bass/Deep.vkp would give Deep -> Bass. The name alone is the key, so the same name
    // in two categories leaves one entry.
    for (const auto& entry : fs::recursive_directory_iterator(data / "Presets"))
        if (entry.path().extension() == ".vkp")
            shipped[entry.path().stem().string()] = entry.path().parent_path().filename();
    return shipped;
}

// Each preset once, and the categories in name order.
void expectTheBank(const std::vector<std::string>& names, const std::map<std::string, std::string>& shipped) {
    // Equal counts, no unknown name and no repeated name together mean that the list holds exactly
    // the shipped presets.
    EXPECT_EQ(names.size(), shipped.size());
    std::set<std::string> seen;
    std::string category;
    for (const std::string& name : names) {
        const auto found = shipped.find(name);
        ASSERT_NE(found, shipped.end()) << "not a shipped preset: " << name;
        EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
        // The empty starting category sorts before any folder name. Order within a category is not
        // checked.
        EXPECT_LE(category, found->second) << name << " out of its category's place";
        category = found->second;
    }
}

} // namespace

TEST(Vst3InstalledPrograms, HostsListTheShippedPresetsAsNamedPrograms) {
    ktest::TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    ASSERT_EQ(run("cmake --install '" + std::string(KORVANE_BUILD_DIR) + "' --component plugin --prefix '" +
                  prefix.string() + "'"),
              0);
    const fs::path vst3 = prefix / ".vst3" / "Korvane.vst3";
    // Both formats find the one data folder.
    const auto shipped = shippedPresets(prefix / ".local" / "share" / "Korvane" / "Korvane.data");
    // A lower bound, so that an empty bank matched by an empty list cannot pass.
    ASSERT_GE(shipped.size(), 40u);

    void* library =
        dlopen((vst3 / "Contents" / "x86_64-linux" / "Korvane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);
    {
        Instance p(u"korvane install", 48000.0, 512, getFactory());
        ASSERT_EQ(p.initResult, kResultOk);
        IUnitInfo* units = nullptr;
        // queryInterface hands out a counted reference, which the release below gives back while
        // the instance still exists.
        ASSERT_EQ(p.controller->queryInterface(IUnitInfo::iid.bytes, reinterpret_cast<void**>(&units)),
                  kResultOk);
        ProgramListInfo list{};
        ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
        std::vector<std::string> names;
        for (int32 i = 0; i < list.programCount; ++i) {
            String128 name{};
            ASSERT_EQ(units->getProgramName(list.id, i, name), kResultOk);
            names.push_back(utf8Of(name));
        }
        units->release();
        // back() and pop_back() are undefined on an empty vector, so the test stops here.
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), AM_VST3_Processor::kNoProgramName) << "last, the entry for no program";
        // This entry has no preset file and would fail the comparison as an unknown name.
        names.pop_back();
        expectTheBank(names, shipped);
    }

    khost::Vst2Host vst2;
    std::string error;
    ASSERT_TRUE(vst2.load((prefix / ".vst" / "Korvane.so").string(), error)) << error;
    ASSERT_TRUE(vst2.create(error)) << error;
    std::vector<std::string> names;
    for (VstInt32 i = 0; i < vst2.effect()->numPrograms; ++i) {
        char name[64] = {};
        EXPECT_EQ(vst2.dispatch(effGetProgramNameIndexed, i, -1, name), 1);
        names.push_back(name);
    }
    // The bank's names are short enough for a VST2 host's 24 bytes.
    expectTheBank(names, shipped);
    // The program number goes in the value argument here, while the indexed name query above takes
    // it as the index.
    vst2.dispatch(effSetProgram, 0, 5);
    char current[64] = {};
    vst2.dispatch(effGetProgramName, 0, 0, current);
    EXPECT_EQ(std::string(current), names.at(5));
}
