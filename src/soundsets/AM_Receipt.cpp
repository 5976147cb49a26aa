// Install receipts: the JSON file of a soundset title in the receipts folder, its path, read and write,
// and the forms that find the folder from maker and product.
#include "soundsets/AM_Receipt.h"

#include "foundation/AM_ReplaceFile.h"

#include "foundation/AM_DataFolder.h"
#include "foundation/AM_FileView.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_SoundsetKeys.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace AM_FileArchive {

// Both checks use the error_code forms, so trouble with the folder comes back as none and not as a
// filesystem_error. The folder is tested again after create_directories because that call also
// returns false when the folder turned up in the meantime; what counts is that a folder is there
// now.
std::optional<fs::path> getReceiptPath(const fs::path& receiptsFolder, const std::string& title) {
    std::error_code ec;
    if (!fs::is_directory(receiptsFolder, ec)) {
        fs::create_directories(receiptsFolder, ec);
        if (!fs::is_directory(receiptsFolder, ec)) return std::nullopt;
    }
    // The title comes from the archive: it must stay one element inside the folder.
    return receiptsFolder / (toSafePathElement(title) + ".json");
}

// Even a read goes through getReceiptPath, so looking for a receipt creates a missing receipts
// folder. Callers have three outcomes to handle: a value, none for an absent file, and a thrown
// parse error for an empty or broken one.
std::optional<json> readReceipt(const fs::path& receiptsFolder, const std::string& title) {
    const std::optional<fs::path> path = getReceiptPath(receiptsFolder, title);
    if (!path) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) return std::nullopt;
    AM_FileView::View view = openFileView(*path);
    if (!view || view->size() == 0) return json::parse(""); // unreadable counts as empty: a parse error
    // The parser gets an explicit end, so the bytes need no terminating null.
    const auto* begin = reinterpret_cast<const char*>(view->data());
    return json::parse(begin, begin + view->size());
}

bool writeReceiptFile(const fs::path& receiptsFolder, const std::string& title, const json& value) {
    const std::optional<fs::path> path = getReceiptPath(receiptsFolder, title);
    if (!path) return false;
    // The text is complete before the file is touched, so a value that cannot be dumped leaves the
    // old receipt alone.
    std::string text;
    try {
        text = value.dump(4); // keys in byte order, non-ASCII as UTF-8
    } catch (const json::exception&) {
        return false; // a text that is not UTF-8
    }
    return AM_replaceFile(*path, text) == AM_ReplaceResult::Replaced;
}

bool writeReceipt(const fs::path& receiptsFolder, const std::string& maker, const std::string& product,
                  const std::string& subProduct, std::uint32_t minProductVersion, const std::string& title,
                  std::int32_t revision, InstallDates dates) {
    // The receipt is built from nothing, so keys that an earlier receipt of the same title held
    // beyond these eight are lost.
    json receipt = json::object();
    receipt[kKeyLastInstallDateStarted] = dates.first;
    receipt[kKeyLastInstallDateFinished] = dates.second;
    receipt[kKeyManufacturer] = maker;
    receipt[kKeyMainProduct] = product;
    receipt[kKeySubProduct] = subProduct;
    // Stored as a number here, while config.json holds the same key as a text such as '1.2.3'.
    receipt[kKeyMinProductVersion] = minProductVersion;
    // The title is kept as given; only the file name uses the safe form, so the two can differ.
    receipt[kKeyTitle] = title;
    receipt[kKeyRevision] = revision;
    return writeReceiptFile(receiptsFolder, title, receipt);
}

std::optional<fs::path> findReceiptsFolder(const std::string& maker, const std::string& product) {
    constexpr int kReceiptsFolder = 20;
    constexpr int kSharedDomain = 1;
    return SFindDirectory(kReceiptsFolder, kSharedDomain, maker, product, "", kAM_CreateFolder);
}

// A std::string converts to fs::path by itself, so the number of arguments tells the forms apart:
// two with a folder, three with maker and product.
std::optional<fs::path> getReceiptPath(const std::string& maker, const std::string& product,
                                       const std::string& title) {
    const std::optional<fs::path> folder = findReceiptsFolder(maker, product);
    if (!folder) return std::nullopt;
    return getReceiptPath(*folder, title);
}

// None means either no data folder or no receipt in it; a parse error passes through to the
// caller.
std::optional<json> readReceipt(const std::string& maker, const std::string& product,
                                const std::string& title) {
    const std::optional<fs::path> folder = findReceiptsFolder(maker, product);
    if (!folder) return std::nullopt;
    return readReceipt(*folder, title);
}

bool writeReceiptFile(const std::string& maker, const std::string& product, const std::string& title,
                      const json& value) {
    const std::optional<fs::path> folder = findReceiptsFolder(maker, product);
    return folder && writeReceiptFile(*folder, title, value);
}

bool writeReceipt(const std::string& maker, const std::string& product, const std::string& subProduct,
                  std::uint32_t minProductVersion, const std::string& title, std::int32_t revision,
                  InstallDates dates) {
    const std::optional<fs::path> folder = findReceiptsFolder(maker, product);
    // Maker and product serve twice: they locate the folder and are recorded in the receipt.
    return folder &&
           writeReceipt(*folder, maker, product, subProduct, minProductVersion, title, revision, dates);
}

} // namespace AM_FileArchive
