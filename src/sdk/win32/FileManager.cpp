// Showing an item in the file manager, opening files and web addresses: handing them to xdg-open
// through a replaceable program launcher.
#include "sdk/win32/FileManager.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace win32 {
namespace {

// Guards the launcher and its user pointer as a pair, so a launcher is never called with another
// one's pointer.
std::mutex launcherMutex;
ProgramLauncher installedLauncher = nullptr;
void* launcherUser = nullptr;

// The default launcher. It returns 0 once the child has been started; the program's own exit
// status is collected by the waiting thread and dropped.
int spawnProgram(const std::vector<std::string>& argv, void*) {
    if (argv.empty()) return EINVAL;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The spawn call finds the end of the arguments by this null pointer. The strings themselves
    // stay owned by argv.
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) return rc;
    // Reap the child when it ends so that it leaves no zombie; the caller does not wait.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

// Copies the pair under the lock but calls the launcher after releasing it, so a launcher may
// itself call setProgramLauncher without deadlock.
int launch(const std::vector<std::string>& argv) {
    ProgramLauncher launcher = spawnProgram;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> lock(launcherMutex);
        if (installedLauncher) {
            launcher = installedLauncher;
            user = launcherUser;
        }
    }
    return launcher(argv, user);
}

} // namespace

int revealInFileManager(const std::filesystem::path& item) {
    std::error_code ec;
    // symlink_status does not follow a link, so a dangling link still counts as an existing item.
    if (!std::filesystem::exists(std::filesystem::symlink_status(item, ec))) return ENOENT;
    std::filesystem::path folder = std::filesystem::absolute(item, ec).lexically_normal();
    // /home/a/b.txt becomes /home/a; the root has no file name and is opened itself.
    if (folder.has_filename()) folder = folder.parent_path();
    return launch({"xdg-open", folder.string()});
}

int openWithDefaultProgram(const std::filesystem::path& item) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(item, ec))) return ENOENT;
    return launch({"xdg-open", std::filesystem::absolute(item, ec).lexically_normal().string()});
}

int openWebAddress(const std::string& address) {
    const bool web = address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
    // Bytes from 0x80 up are negative where char is signed; without the cast, UTF-8 text would
    // count as control characters.
    const bool plain = std::none_of(address.begin(), address.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    if (!web || !plain || address.size() <= 8) return EINVAL;
    return launch({"xdg-open", address});
}

void setProgramLauncher(ProgramLauncher launcher, void* user) {
    std::lock_guard<std::mutex> lock(launcherMutex);
    installedLauncher = launcher;
    launcherUser = user;
}

} // namespace win32
