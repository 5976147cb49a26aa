// The Linux desktop's file and folder choosers, run as zenity or kdialog with an argument list (no
// shell), installed as the dialog service when no other is; message boxes answer as headless.
#include "platform/AM_DesktopDialogs.h"

#include "sdk/win32/DebugOutput.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Both pickers end in choose, which builds a command line per program, hands it to the runner and
// turns the captured output and exit status into a path or nothing. The runner is replaceable, and
// the built-in one spawns the program, drains its output and then reaps it, so a picker call
// blocks until the chooser closes. A runner that returns nothing means "could not start" and moves
// on to the next program, while any started program settles the answer. The process environment
// declared here is passed on to the child, which needs it to find the display.
extern char** environ;

namespace {

// Runs the program with its standard output into a pipe, its standard error discarded.
std::optional<AM_DesktopDialogs::Run> runProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::nullopt;
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the chooser, and out of programs other threads
    // start meanwhile. The copy that dup2 makes as the child's standard output does not carry the
    // flag and stays open.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The pointers lead into argv's own strings, which outlive the spawn call, and the list must
    // end in a null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before reading starts: while it is open, read would never
    // report end of file and the loop would hang.
    close(pipeEnds[1]);
    if (rc != 0) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    AM_DesktopDialogs::Run run;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        // Zero is end of file. An interrupted read is tried again, and other errors end the loop
        // with what has arrived so far.
        if (n > 0)
            run.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
        // A path longer than any the system allows is no answer.
        if (run.output.size() > 65536) break;
    }
    // Closed before the wait, so that a child still writing gets a broken pipe instead of blocking
    // on a full one while the parent waits for it.
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit status. It gets -1, which choose treats like a
    // cancel because it is not 0.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// "*.vkp; *.zip" as both programs take it: "*.vkp *.zip".
std::string spacedPatterns(const std::string& pattern) {
    // A semicolon becomes a space first, and a space is then dropped at the start or after another
    // space. In the example the ";" gives the one separator and the space after it is skipped.
    std::string out;
    for (char c : pattern) {
        if (c == ';') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    return out;
}

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (wayland && *wayland);
}

} // namespace

// An empty runner is replaced by runProgram, so choose can call the member without testing it.
AM_DesktopDialogs::AM_DesktopDialogs(Runner r) : runner(r ? std::move(r) : Runner(runProgram)) {}

void AM_DesktopDialogs::installIfNone() {
    // The service keeps a pointer to this object, so it must be static. It is built on the first
    // call and lives until the process exits.
    static AM_DesktopDialogs desktop;
    win32::setDialogServiceIfNone(&desktop);
}

win32::DialogAnswer AM_DesktopDialogs::messageBox(const std::string& caption, const std::string& text,
                                                  win32::MessageButtons buttons, win32::MessageIcon icon) {
    return win32::headlessDialogs().messageBox(caption, text, buttons, icon);
}

std::optional<std::string> AM_DesktopDialogs::messageBoxWithOptions(const std::string& caption,
                                                                    const std::string& text,
                                                                    const std::vector<std::string>& labels,
                                                                    int type) {
    return win32::headlessDialogs().messageBoxWithOptions(caption, text, labels, type);
}

std::optional<std::filesystem::path>
AM_DesktopDialogs::chooseFolder(const std::string& title, const std::optional<std::filesystem::path>& start) {
    return choose(true, title, std::nullopt, start);
}

std::optional<std::filesystem::path>
AM_DesktopDialogs::chooseFile(const std::string& title, const std::optional<win32::FileType>& filter,
                              const std::optional<std::filesystem::path>& start) {
    return choose(false, title, filter, start);
}

std::vector<std::string> AM_DesktopDialogs::commandLine(const std::string& program, bool folder,
                                                        const std::string& title,
                                                        const std::optional<win32::FileType>& filter,
                                                        const std::optional<std::filesystem::path>& start) {
    // Both programs take a folder to start in with a trailing slash.
    const std::string from = start ? (start->string() + "/") : std::string();
    // Zenity gets each value joined to its option in one argument, so spaces or a leading dash in
    // a title cannot split it or turn it into another option. A filter named "Packages" with
    // "*.vkp; *.zip" becomes "--file-filter=Packages | *.vkp *.zip".
    if (program == "zenity") {
        std::vector<std::string> argv{"zenity", "--file-selection", "--title=" + title};
        if (folder) argv.push_back("--directory");
        if (filter) argv.push_back("--file-filter=" + filter->name + " | " + spacedPatterns(filter->pattern));
        if (!from.empty()) argv.push_back("--filename=" + from);
        return argv;
    }
    // The start folder is positional here and the filter follows it, so "." holds its place when
    // no start is given; otherwise the filter would be taken for the folder. The filter order is
    // the reverse of zenity's: "*.vkp *.zip|Packages".
    std::vector<std::string> argv{"kdialog", "--title", title,
                                  folder ? "--getexistingdirectory" : "--getopenfilename",
                                  from.empty() ? "." : from};
    if (!folder && filter) argv.push_back(spacedPatterns(filter->pattern) + "|" + filter->name);
    return argv;
}

std::optional<std::filesystem::path>
AM_DesktopDialogs::choose(bool folder, const std::string& title, const std::optional<win32::FileType>& filter,
                          const std::optional<std::filesystem::path>& start) {
    if (!hasDisplay()) {
        win32::outputDebugString(("[dialog] no display, cancelling picker: " + title + "\n").c_str());
        return std::nullopt;
    }
    for (const char* program : {"zenity", "kdialog"}) {
        // Only a failed start reaches the second program. Going on after a cancel would show the
        // user another chooser.
        const std::optional<Run> run = runner(commandLine(program, folder, title, filter, start));
        if (!run) continue; // not installed
        std::string chosen = run->output;
        // The programs end the path with a newline, which is not part of the name. A newline left
        // inside after this makes the answer unusable, and it is refused below.
        while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r'))
            chosen.pop_back();
        // Exit status 1 is the user's cancel in both programs.
        if (run->status != 0 || chosen.empty() || chosen.find('\n') != std::string::npos) return std::nullopt;
        return std::filesystem::path(chosen);
    }
    win32::outputDebugString(
        ("[dialog] neither zenity nor kdialog is installed, cancelling picker: " + title + "\n").c_str());
    return std::nullopt;
}
