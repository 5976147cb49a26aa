// Helpers of the install tests: a data folder in a temporary folder found as the plug-in's own,
// soundset ZIP files written with libzip, a progress record that keeps everything it is told, and
// a run of the install job polled the way the editor's timer polls it.
#pragma once

#include "ArchiveTestSupport.h"
#include "foundation/AM_ThreadName.h"
#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"
#include "soundsets/AM_ArchiveThreadContext.h"
#include "soundsets/AM_FileArchiveProgress.h"
#include "soundsets/AM_InstallJob.h"
#include "support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace ktest {

// "<dir>/plug/Korvane.so" with "<dir>/plug/<component>.data/Data" beside it for each component.
class DataFolderFixture {
public:
    explicit DataFolderFixture(const std::vector<std::string>& components = {"Korvane"}) {
        writeFile(dir_ / "plug" / "Korvane.so", "not really a library");
        for (const std::string& c : components)
            std::filesystem::create_directories(dir_ / "plug" / (c + ".data") / "Data");
        win32::setModulePathOverride(dir_ / "plug" / "Korvane.so");
        win32::setSettingsStore(&store_);
        win32::setPublicFoldersRoot(dir_ / "public");
        data_ = std::filesystem::canonical(dir_ / "plug" / (components.front() + ".data"));
    }
    ~DataFolderFixture() {
        win32::setModulePathOverride(std::nullopt);
        win32::setSettingsStore(nullptr);
        win32::setPublicFoldersRoot(std::nullopt);
    }
    DataFolderFixture(const DataFolderFixture&) = delete;
    DataFolderFixture& operator=(const DataFolderFixture&) = delete;

    const std::filesystem::path& data() const { return data_; }
    std::filesystem::path scratch(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    win32::MemorySettingsStore store_;
    std::filesystem::path data_;
};

// A soundset for product "Korvane" whose config.json carries the given extra members (JSON text
// after the fixed ones, e.g. "\"revision\": 3").
inline bool writeSoundset(const std::filesystem::path& file, const std::string& title,
                          std::vector<ZipMember> members, const std::string& subProducts = "[\"SubA\"]",
                          const std::string& extra = "") {
    std::string config =
        "{\"type\": \"tavr-soundset\", \"manufacturer\": \"tavr\", \"main_product\": \"Korvane\", "
        "\"title\": \"" +
        title + "\"";
    if (!subProducts.empty()) config += ", \"sub_product\": " + subProducts;
    if (!extra.empty()) config += ", " + extra;
    config += "}";
    members.insert(members.begin(), ZipMember{"config.json", config});
    return writeRawZip(file, members);
}

class RecordingProgress final : public AM_FileArchive::Progress {
public:
    void addMessage(const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (messages_.empty() || messages_.back() != text) messages_.emplace_back(text);
    }
    void setFraction(float percent) override {
        std::lock_guard<std::mutex> lock(mutex_);
        fractions_.push_back(percent);
    }
    void setFinished() override { finished_ = true; }
    void setCurrent(int n) override { current_ = n; }
    void setTotal(int n) override { total_ = n; }
    const char* getMessage() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_.empty() ? "" : messages_.back().c_str();
    }
    float getFraction() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return fractions_.empty() ? 0.0f : fractions_.back();
    }
    bool isFinished() const override { return finished_; }
    int getCurrent() const override { return current_; }
    int getTotal() const override { return total_; }

    std::vector<std::string> messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    std::vector<float> fractions() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return fractions_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::vector<float> fractions_;
    std::atomic<bool> finished_{false};
    std::atomic<int> current_{0}, total_{0};
};

struct InstallRun {
    std::shared_ptr<AM_FileArchive::InstallThreadContext> context;
    std::shared_ptr<RecordingProgress> progress;
    int finishes = 0;
    std::string hookThread; // the thread name the completion hook ran under; empty when it never ran

    std::string lastMessage() const {
        const auto all = progress->messages();
        return all.empty() ? std::string() : all.back();
    }
};

// Starts the install of the paths for maker "tavr", product "Korvane", sub-product "SubA" and polls
// the context until the job is complete.
inline InstallRun runInstall(const std::vector<std::filesystem::path>& paths,
                             int mode = AM_FileArchive::OverwriteMode::Replace) {
    InstallRun run;
    run.context = std::make_shared<AM_FileArchive::InstallThreadContext>();
    run.progress = std::make_shared<RecordingProgress>();
    run.context->maker = "tavr";
    run.context->product = "Korvane";
    run.context->subProduct = "SubA";
    run.context->overwriteMode = mode;
    int* finishes = &run.finishes;
    run.context->onFinished = [finishes] { ++*finishes; };
    std::string* hookThread = &run.hookThread;
    run.context->thread = std::make_unique<std::thread>(AM_FileArchive::startInstallThread(
        paths, run.progress, run.context,
        [hookThread](AM_FileArchive::InstallThreadContext*, AM_FileArchive::Progress*) {
            *hookThread = AM_STD::threadName();
        }));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!run.context->pollOnGuiThread()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "the install job did not end";
            run.context->abandon();
            run.context->join();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return run;
}

} // namespace ktest
