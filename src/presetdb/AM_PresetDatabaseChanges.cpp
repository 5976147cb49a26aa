// The change counter that tells every process of a change, the timer tick that follows the scan
// state, its broadcast and the notifications of the update delegates.
#include "foundation/AM_FinalAction.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_DatabaseUpdatesDelegate.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <chrono>
#include <string>
#include <thread>

namespace AM_Presets {

void Database::Impl::bumpChangeCounter() {
    bumpChangeCounter(connection_);
}

void Database::Impl::bumpChangeCounter(const AM_Sqlite::Connection& connection) {
    constexpr int kAttempts = 10;
    std::string lastError;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        try {
            AM_Sqlite::exec(connection, "UPDATE main.globals SET dbcc = dbcc + 1;");
            // Our own change must not look like another process's to our own poll.
            ++localChangeCount_;
            return;
        } catch (const std::exception& e) {
            lastError = e.what();
        }
        if (attempt < kAttempts) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The change itself stays; other processes notice it with the next successful increment.
    AM_printMessage("WARNING: could not raise the preset database change counter: %s", lastError);
}

std::int64_t Database::Impl::readChangeCounter() {
    return AM_Sqlite::queryInt(connection_, "SELECT dbcc FROM main.globals;");
}

bool Database::Impl::onTimer() {
    // How a process without the lock follows the holder's scan. The look at the files comes
    // first: a write landing after it moves them again for the next tick.
    const bool filesMoved = fileStamp_.mayHaveChanged();
    if (!scanning_ && (filesMoved || scanState_ != stateAtLastLook_)) {
        switch (readScanFlag()) {
        case 0:
            scanState_ = kReady;
            break;
        case 1:
        case 2:
            scanState_ = kWait;
            break;
        default:
            break;
        }
        stateAtLastLook_ = scanState_;
    }
    if (scanState_ == publishedState_) return true;
    if (scanState_ == kReady) {
        if (scanThread_.joinable() && !scanning_) scanThread_.join();
        // File events refused during the scan: the disk may differ from the rows in any way.
        if (changesBlocked_ && lock_.held()) {
            changesBlocked_ = false;
            recreateFolderCache();
            const auto delegates = delegates_;
            for (auto* delegate : delegates)
                delegate->foldersChanged(owner_, true);
            requestRescan(false, false, 0);
        }
    }
    publishScanState();
    return true;
}

void Database::Impl::publishScanState() {
    broadcasting_ = true;
    const AM_STD::FinalAction done([this] { broadcasting_ = false; });
    const int state = scanState_;
    if (state == publishedState_) return;
    if (state == kReady) loadCacheFromTable(false);
    publishedState_ = state;
    const auto delegates = delegates_;
    for (auto* delegate : delegates)
        delegate->scanStateChanged(owner_, state, 0);
}

void Database::Impl::notifyPresetListChanged(DatabaseUpdatesDelegate* requester) {
    // A delegate reacting to a state broadcast reaches only itself.
    if (broadcasting_) {
        if (requester) requester->presetListChanged(owner_);
        return;
    }
    const auto delegates = delegates_;
    for (auto* delegate : delegates)
        delegate->presetListChanged(owner_);
}

void Database::Impl::notifyFolderContentChanged(DatabaseUpdatesDelegate* requester) {
    if (broadcasting_) {
        if (requester) requester->folderContentChanged(owner_);
        return;
    }
    const auto delegates = delegates_;
    for (auto* delegate : delegates)
        delegate->folderContentChanged(owner_);
}

void Database::Impl::notifySearchesChanged() {
    const auto delegates = delegates_;
    for (auto* delegate : delegates)
        delegate->searchesChanged(owner_);
}

} // namespace AM_Presets
