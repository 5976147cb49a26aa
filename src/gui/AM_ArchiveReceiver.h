// The editor's end of the soundset jobs: the drop target for soundset archives and soundset folders
// dragged onto the window, and the "Install Soundset..." command. It checks that a soundset fits
// the running product, starts the install, unpack or verify-then-pack job, serves the job's
// questions on the view manager's tick and finishes the job there, then shows how an install went.
//
// The view manager holds at most one receiver; while it holds one, every drag goes to it. A plain
// drop installs; with Shift held, archives are unpacked and folders verified, then packed.
//
// An install marks the preset database as refreshing (scan=2) while it runs. Whatever ends the
// job, with or without this receiver, the mark goes back to scan=0 and the ready state 6.
//
// Threads: editor thread, except the install's completion hook (job thread), which touches only
// the progress record and the preset database.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "foundation/AM_TimerClient.h"
#include "gui/AM_DragReceiver.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_ViewMan;
class ModulePresetList;
class SharedProgress;
namespace AM_FileArchive {
class Reader;
class ThreadContext;
class InstallThreadContext;
} // namespace AM_FileArchive
namespace AM_Presets {
class Database;
}

// What the preset browser shown in an editor does for the receiver once an install has ended.
class AM_SoundsetBrowserHook {
public:
    virtual ~AM_SoundsetBrowserHook() = default;
    // Shows the installed soundset: the folder "User/<title>" of the list.
    virtual void selectInstalledSoundset(ModulePresetList& list, const std::string& title) = 0;
};

class AM_ArchiveReceiver : public AM_DragDrop::Receiver, public AM_TimerClient {
public:
    static constexpr int kKindFolder = 2;
    static constexpr int kKindSoundset = 19;
    static constexpr int kMsgPostProgress = 62;
    static constexpr int kMsgModuleFolders = 73;

    // Joins the view manager's idle tasks.
    explicit AM_ArchiveReceiver(AM_ViewMan* viewMan);
    // Leaves the idle tasks; a job still running is left to end by itself (not joined).
    ~AM_ArchiveReceiver() override;
    AM_ArchiveReceiver(const AM_ArchiveReceiver&) = delete;
    AM_ArchiveReceiver& operator=(const AM_ArchiveReceiver&) = delete;

    // Soundset files, or (none of them) folders that all hold a config.json.
    static bool acceptsDrag(AM_DragDrop::Session& session);

    void dragEnter(AM_DragDrop::Session& session) override;
    // Writes the drop feedback into the session.
    void dragOver(AM_DragDrop::Session& session) override;
    void dragLeave(AM_DragDrop::Session& session) override { (void)session; }
    // True when a job was started.
    bool drop(AM_DragDrop::Session& session) override;
    // Serves the job's question, or completes a finished job and has the view manager discard
    // this receiver (nothing of it is touched after that).
    bool onTimer() override;

    AM_ClipboardDropInfo getDropFeedback(AM_DragDrop::Session& session);
    bool checkArchives(const std::vector<std::filesystem::path>& paths);
    bool checkFolders(const std::vector<std::filesystem::path>& paths);
    void readTitle(const AM_FileArchive::Reader& reader);
    bool checkCompatibility(const AM_FileArchive::Reader& reader);

    // Precondition: the preset database is ready (the callers refuse otherwise). Always true.
    static bool startInstall(AM_ArchiveReceiver& receiver, const std::vector<std::filesystem::path>& paths);
    static std::shared_ptr<SharedProgress> makeSharedProgress();
    // "Install Soundset...": a file chooser, the checks, then the install by a new receiver.
    static void installWithFileChooser(AM_ViewMan& viewMan);

    bool hasJob() const { return job != nullptr; }
    bool isJobThreadRunning() const;
    const std::shared_ptr<AM_FileArchive::ThreadContext>& getJob() const { return job; }
    const std::string& getTitle() const { return title; }
    bool hasCandidatesDragged() const { return hasCandidates; }
    bool isNotCompatible() const { return notCompatible; }
    bool areFoldersDragged() const { return foldersDragged; }

private:
    void postProgress(const std::shared_ptr<SharedProgress>& progress);
    void copyProductNames(std::string& maker, std::string& product, std::string& subProduct) const;
    // The job thread could not be made: the job is dropped and the failure logged.
    void jobNotStarted(const char* what, const std::exception& error);

    bool notCompatible = false;
    bool hasCandidates = false;
    AM_ViewMan* viewMan = nullptr; // not owned
    std::string title;
    bool foldersDragged = false;
    std::shared_ptr<AM_FileArchive::ThreadContext> job;
};
