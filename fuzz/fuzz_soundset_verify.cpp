// Fuzzes soundset verification: the input is written as a soundset archive and verified whole, so
// entry names, configurations and preset texts from outside all reach the checks.
#include "FuzzFiles.h"
#include "sdk/win32/DebugOutput.h"
#include "soundsets/AM_FileArchiveProgress.h"
#include "soundsets/AM_VerifyJob.h"
#include "soundsets/AM_VerifyReport.h"
#include "soundsets/AM_VerifyThreadContext.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

class SilentProgress final : public Progress {
public:
    void addMessage(const char*) override {}
    void setFraction(float percent) override {
        if (!(percent >= 0.0f && percent <= 100.0f)) __builtin_trap();
    }
    void setFinished() override {}
    void setCurrent(int) override {}
    void setTotal(int) override {}
    const char* getMessage() const override { return ""; }
    float getFraction() const override { return 0; }
    bool isFinished() const override { return false; }
    int getCurrent() const override { return 0; }
    int getTotal() const override { return 0; }
};

void quiet(const char*, void*) {}
[[maybe_unused]] const bool quietLog = (win32::setDebugOutputHook(&quiet, nullptr), true);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kfuzz::ScratchFolder& scratch = kfuzz::ScratchFolder::get();
    scratch.clear();
    const fs::path archive = scratch.write("input.tavr-soundset", data, size);

    auto context = std::make_shared<VerifyThreadContext>();
    context->subProduct = "Korvane";
    context->moduleFolders =
        std::make_shared<ModuleFolderMap>(std::map<std::string, std::string>{{"Envelope", "ENV"}});
    verify({archive}, true, std::make_shared<SilentProgress>(), context);
    // Every soundset gets exactly one report, and the report always formats.
    if (context->reports.size() != 1) __builtin_trap();
    std::ostringstream text;
    formatVerifyReport(context->reports[0], text);
    return 0;
}
