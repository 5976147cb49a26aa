// Install receipts: one JSON file per soundset title in the receipts folder, recording when the
// last installation of that soundset started and finished and what it declared. The folder is the
// "Receipts" folder of the data folder: the forms taking maker and product find it there (created
// when missing); the forms taking a folder serve callers that found it themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>

namespace AM_FileArchive {

// Seconds since 1970-01-01 00:00 UTC: started, finished.
using InstallDates = std::pair<std::int64_t, std::int64_t>;

// receiptsFolder/<title as one safe name>.json; creates a missing folder with its parents,
// none when that fails or something other than a folder is there.
std::optional<std::filesystem::path> getReceiptPath(const std::filesystem::path& receiptsFolder,
                                                    const std::string& title);

// The parsed receipt; none when there is no regular file. A receipt that is not valid JSON
// throws nlohmann::json::parse_error to the caller.
std::optional<nlohmann::json> readReceipt(const std::filesystem::path& receiptsFolder,
                                          const std::string& title);

// Writes the value (indent 4, UTF-8, no final line break) through a temporary file, so a failed
// write leaves the previous receipt as it was.
bool writeReceiptFile(const std::filesystem::path& receiptsFolder, const std::string& title,
                      const nlohmann::json& value);

// The receipt of one installation: maker, product and sub-product are those of the installing plug-in.
bool writeReceipt(const std::filesystem::path& receiptsFolder, const std::string& maker,
                  const std::string& product, const std::string& subProduct, std::uint32_t minProductVersion,
                  const std::string& title, std::int32_t revision, InstallDates dates);

// The same operations in the data folder of the product: its shared "Receipts" folder, created when
// missing. None or false when there is no data folder for the product.
std::optional<std::filesystem::path> findReceiptsFolder(const std::string& maker, const std::string& product);
std::optional<std::filesystem::path> getReceiptPath(const std::string& maker, const std::string& product,
                                                    const std::string& title);
std::optional<nlohmann::json> readReceipt(const std::string& maker, const std::string& product,
                                          const std::string& title);
bool writeReceiptFile(const std::string& maker, const std::string& product, const std::string& title,
                      const nlohmann::json& value);
bool writeReceipt(const std::string& maker, const std::string& product, const std::string& subProduct,
                  std::uint32_t minProductVersion, const std::string& title, std::int32_t revision,
                  InstallDates dates);

} // namespace AM_FileArchive
