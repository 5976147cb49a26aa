// Install receipts on arbitrary bytes. A receipt that is not JSON throws the parser's error to the
// caller by contract; anything else thrown, or a fault, is a finding. A receipt that reads writes
// back and reads back equal.
#include "FuzzFiles.h"
#include "soundsets/AM_Receipt.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& scratch = kfuzz::ScratchFolder::get();
    scratch.clear();
    const auto folder = scratch.path() / "Receipts";
    scratch.write("Receipts/Factory.json", data, size);
    std::optional<nlohmann::json> receipt;
    try {
        receipt = AM_FileArchive::readReceipt(folder, "Factory");
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    if (!receipt) std::abort(); // a regular file is there
    if (!AM_FileArchive::writeReceiptFile(folder, "Copy", *receipt)) std::abort();
    std::optional<nlohmann::json> back;
    try {
        back = AM_FileArchive::readReceipt(folder, "Copy");
    } catch (const nlohmann::json::exception&) {
        std::abort();
    }
    if (!back || *back != *receipt) {
        // NaN never compares equal: only a value without one must round-trip.
        if (!back || back->dump() != receipt->dump()) std::abort();
    }
    return 0;
}
