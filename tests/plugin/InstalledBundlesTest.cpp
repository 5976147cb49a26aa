// `cmake --install` lays out real files where hosts look, and hosts load what it installed.
#include "WavFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(InstalledBundles, InstallIntoAPrefixGivesRealFilesThatTheHostLoads) {
    ktest::TempDir dir;
    const fs::path prefix = dir.path() / "prefix";
    ASSERT_EQ(run("cmake --install '" + std::string(KORVANE_BUILD_DIR) + "' --component plugin --prefix '" +
                  prefix.string() + "'"),
              0);
    const fs::path clap = prefix / ".clap" / "Korvane.clap";
    const fs::path vst3 = prefix / ".vst3" / "Korvane.vst3";
    const fs::path vst2 = prefix / ".vst" / "Korvane.so";
    const fs::path bundled = vst3 / "Contents" / "x86_64-linux" / "Korvane.so";
    for (const fs::path& file : {clap, bundled, vst2}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file << " must be a file, not a link";
        EXPECT_GT(fs::file_size(file), 100000u) << file;
        // The editor's skin and font beside each file; in the bundle, in its Contents/Resources.
        const fs::path folder = file == bundled ? vst3 / "Contents" / "Resources" : file.parent_path();
        const fs::path data = folder / "Korvane.data" / "Data";
        EXPECT_TRUE(fs::is_regular_file(data / "Scripts" / "Korvane.txt")) << data;
        EXPECT_TRUE(fs::is_directory(data / "Images")) << data;
    }
    // A copy of the installed bundle still loads: nothing in it points back into the build.
    const fs::path moved = dir.path() / "elsewhere" / "Korvane.vst3";
    fs::create_directories(moved.parent_path());
    fs::copy(vst3, moved, fs::copy_options::recursive);
    fs::remove_all(prefix / ".vst3");

    for (const fs::path& plugin : {clap, moved}) {
        SCOPED_TRACE(plugin.string());
        const fs::path wav = dir.path() / "out.wav";
        fs::remove(wav);
        ASSERT_EQ(run(std::string(KORVANE_HOST_TOOL) + " '" + plugin.string() + "' --out '" + wav.string() +
                      "' --notes 0:A4:0.8:0.3 --seconds 0.4"),
                  0);
        std::vector<float> left, right;
        int rate = 0;
        std::string error;
        ASSERT_TRUE(khost::readWav(wav.string(), left, right, rate, error)) << error;
        double peak = 0.0;
        for (const float x : left) peak = std::max(peak, std::fabs(static_cast<double>(x)));
        EXPECT_GT(peak, 1e-3);
    }
}

// Without an install root the files go to the home of the user who installs, read when the
// install runs (DESTDIR keeps a wrong guess inside the temporary folder).
TEST(InstalledBundles, InstallWithoutARootGoesToTheHomeTheInstallRunsWith) {
    ktest::TempDir dir;
    const fs::path home = dir.path() / "home", stage = dir.path() / "stage";
    ASSERT_EQ(run("HOME='" + home.string() + "' DESTDIR='" + stage.string() + "' cmake --install '" +
                  std::string(KORVANE_BUILD_DIR) + "' --component plugin"),
              0);
    const fs::path root = stage / home.relative_path();
    for (const fs::path& file : {root / ".clap" / "Korvane.clap", root / ".vst3" / "Korvane.vst3" / "Contents" /
                                     "Resources" / "Korvane.data" / "Data" / "Scripts" / "Korvane.txt",
                                 root / ".vst" / "Korvane.so"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
}
