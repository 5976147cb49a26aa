// The desktop's pickers: the command lines given to zenity and kdialog, the fall-back from one to
// the other, the user's cancel, and no chooser without a display. A scripted runner stands in for
// the programs.
#include "platform/AM_DesktopDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets or clears the display variables for one case and restores them afterwards.
class DisplayEnvironment {
public:
    // Both variables are saved and removed before DISPLAY is set, so a display of the session that
    // runs the tests cannot reach a case. A null x leaves the process with neither variable.
    explicit DisplayEnvironment(const char* x) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            const char* v = std::getenv(name);
            // The text is copied into a string before unsetenv, because the pointer from getenv
            // may not outlive that call. nullopt records "was not set", which differs from "was
            // set to an empty value".
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        if (x) setenv("DISPLAY", x, 1);
    }
    ~DisplayEnvironment() {
        // A variable that was absent is removed again rather than set to an empty string, so later
        // tests see the same environment as before.
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

const win32::FileType kSoundsets{"tavr Soundset", "*.tavr-soundset"};

TEST(AM_DesktopDialogs, CommandLinesNameTheTitleFilterAndStartFolder) {
    struct Case {
        const char* program;
        bool folder;
        std::optional<win32::FileType> filter;
        std::vector<std::string> expected;
    };
    // The start folder is passed without a trailing slash and both programs must get it with one.
    // The filter differs: zenity takes "name | patterns" after --file-filter=, while kdialog takes
    // the patterns first, so "*.vkp; *.zip" becomes "*.vkp *.zip|Presets" with the semicolon gone.
    const std::vector<Case> cases = {
        {"zenity",
         false,
         kSoundsets,
         {"zenity", "--file-selection", "--title=Pick", "--file-filter=tavr Soundset | *.tavr-soundset",
          "--filename=/home/u/Downloads/"}},
        {"zenity",
         true,
         std::nullopt,
         {"zenity", "--file-selection", "--title=Pick", "--directory", "--filename=/home/u/Downloads/"}},
        {"kdialog",
         false,
         win32::FileType{"Presets", "*.vkp; *.zip"},
         {"kdialog", "--title", "Pick", "--getopenfilename", "/home/u/Downloads/", "*.vkp *.zip|Presets"}},
        {"kdialog",
         true,
         std::nullopt,
         {"kdialog", "--title", "Pick", "--getexistingdirectory", "/home/u/Downloads/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AM_DesktopDialogs::commandLine(c.program, c.folder, "Pick", c.filter,
                                                 std::filesystem::path("/home/u/Downloads")),
                  c.expected)
            << c.program << (c.folder ? " folder" : " file");
}

TEST(AM_DesktopDialogs, TakesTheFirstInstalledChooserAndItsAnswer) {
    DisplayEnvironment display(":99");
    struct Case {
        const char* name;
        // What the scripted runner returns for each program. nullopt means the program could not
        // be run at all, while a Run holds its exit code and its output.
        std::optional<AM_DesktopDialogs::Run> zenity, kdialog;
        std::optional<std::filesystem::path> expected;
    };
    // In the cancelled case kdialog has an answer ready, so falling through to it after exit code
    // 1 would return /tmp/never and fail. In the first case the final newline is stripped and the
    // space in the name is kept.
    const std::vector<Case> cases = {
        {"zenity chosen", AM_DesktopDialogs::Run{0, "/tmp/a b.tavr-soundset\n"}, std::nullopt,
         "/tmp/a b.tavr-soundset"},
        {"zenity cancelled", AM_DesktopDialogs::Run{1, ""}, AM_DesktopDialogs::Run{0, "/tmp/never\n"},
         std::nullopt},
        {"no zenity, kdialog", std::nullopt, AM_DesktopDialogs::Run{0, "/tmp/k.tavr-soundset\n"},
         "/tmp/k.tavr-soundset"},
        {"neither installed", std::nullopt, std::nullopt, std::nullopt},
        {"two lines are no answer", AM_DesktopDialogs::Run{0, "/tmp/a\n/tmp/b\n"}, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ran;
        AM_DesktopDialogs dialogs([&](const std::vector<std::string>& argv) {
            ran.push_back(argv.front());
            return argv.front() == "zenity" ? c.zenity : c.kdialog;
        });
        EXPECT_EQ(dialogs.chooseFile("Pick", kSoundsets, std::nullopt), c.expected) << c.name;
        EXPECT_EQ(ran.front(), "zenity") << c.name;
        // One run is expected whenever zenity gave a Run, even a cancelled or unusable one. Two
        // runs are expected when it gave nullopt, including the case where kdialog is missing too.
        EXPECT_EQ(ran.size(), c.zenity ? 1u : 2u) << c.name << ": kdialog only when zenity is missing";
    }
}

TEST(AM_DesktopDialogs, WithoutADisplayNoChooserRuns) {
    DisplayEnvironment none(nullptr);
    int runs = 0;
    // The runner would answer with a valid path, so a chooser started by mistake shows up both in
    // the returned value and in the count.
    AM_DesktopDialogs dialogs([&](const std::vector<std::string>&) {
        ++runs;
        return AM_DesktopDialogs::Run{0, "/tmp/x\n"};
    });
    EXPECT_FALSE(dialogs.chooseFile("Pick", kSoundsets, std::nullopt));
    EXPECT_FALSE(dialogs.chooseFolder("Pick", std::nullopt));
    EXPECT_EQ(runs, 0);
}

} // namespace
