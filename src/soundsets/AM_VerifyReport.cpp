// The verification steps on collected findings: pairing presets, NKS presets and previews per
// sub-product, checking the top folders, and writing a report in sorted order.
#include "soundsets/AM_VerifyReport.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <map>

namespace AM_FileArchive {

namespace {

// Returns a reference even for an absent sub-product, by way of one shared empty set that lives as
// long as the program. Callers can therefore hold the reference and test empty() without a
// separate lookup.
const std::unordered_set<std::string>& keysOf(const PairingTable& table, const std::string& subProduct) {
    static const std::unordered_set<std::string> none;
    const auto it = table.find(subProduct);
    return it == table.end() ? none : it->second;
}

// A sub-product whose key set is empty counts as absent.
std::size_t filledSubProducts(const PairingTable& table) {
    return static_cast<std::size_t>(
        std::count_if(table.begin(), table.end(), [](const auto& item) { return !item.second.empty(); }));
}

std::vector<std::string> sorted(const std::unordered_set<std::string>& keys) {
    std::vector<std::string> out(keys.begin(), keys.end());
    std::sort(out.begin(), out.end());
    return out;
}

// Cuts at the last slash of either kind: "Bank/Pad" gives "Pad", and a key without a slash is
// returned whole.
std::string nameOf(const std::string& key) {
    const std::size_t slash = key.find_last_of("/\\");
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

void add(VerifyReport& report, std::string text) {
    report.problems.push_back(std::move(text));
}

} // namespace

void verifyPresetPairs(VerifyReport& report, const PairingTable& presets, const PairingTable& nksPresets,
                       const PairingTable& previews, const std::vector<std::string>& subProducts) {
    // Previews are optional, so a soundset without them gets no message here. With NKS presets for
    // A, B and C but previews for A alone, the counts 3 and 1 differ and the message names "B, C".
    if (filledSubProducts(previews) != 0 && filledSubProducts(previews) != filledSubProducts(nksPresets)) {
        std::vector<std::string> missing;
        for (const auto& [subProduct, keys] : nksPresets)
            if (!keys.empty() && keysOf(previews, subProduct).empty()) missing.push_back(subProduct);
        std::sort(missing.begin(), missing.end());
        if (missing.size() == 1)
            add(report, fmt::format("product {} has no NKS previews", missing.front()));
        else if (missing.size() > 1)
            add(report, fmt::format("products {} have no NKS previews", fmt::join(missing, ", ")));
    }
    for (const std::string& s : subProducts) {
        const auto& p = keysOf(presets, s);
        const auto& n = keysOf(nksPresets, s);
        const auto& v = keysOf(previews, s);
        if (!p.empty()) {
            // Counts bare names across banks: "Bank/Pad" and "Lead/Pad" make "Pad" appear 2 times.
            // The ordered map also gives the messages their sorted order.
            std::map<std::string, int> names;
            for (const std::string& key : p)
                ++names[nameOf(key)];
            for (const auto& [name, count] : names)
                if (count > 1)
                    add(report,
                        fmt::format("preset name '{}' is not unique, appears {} times.", name, count));
            // Presets and NKS presets are matched by bare name, so "Bank/Pad" finds its
            // counterpart in "Lead/Pad". The check is skipped when the sub-product has no NKS
            // presets, since these are optional too.
            if (!n.empty()) {
                std::unordered_set<std::string> nksNames;
                for (const std::string& key : n)
                    nksNames.insert(nameOf(key));
                for (const std::string& key : sorted(p))
                    if (!nksNames.count(nameOf(key)))
                        add(report, fmt::format("preset '{}' has no NKS preset counterpart", key));
                for (const std::string& key : sorted(n))
                    if (!names.count(nameOf(key)))
                        add(report, fmt::format("NKS preset '{}' has no preset counterpart", key));
            } else if (!v.empty()) {
                add(report,
                    fmt::format(
                        "Archive contains tavr presets and NKS previews for product {}, but no NKS presets",
                        s));
            }
        }
        // Here the whole key must agree, folders included: an NKS preset "Bank/Pad" is not served
        // by a preview "Lead/Pad". Both sets must be filled, otherwise a soundset without previews
        // would get a message per NKS preset.
        if (!n.empty() && !v.empty()) {
            for (const std::string& key : sorted(n))
                if (!v.count(key)) add(report, fmt::format("NKS preset '{}' has no NKS preview", key));
            for (const std::string& key : sorted(v))
                if (!n.count(key))
                    add(report, fmt::format("NKS preview '{}' has no NKS preset counterpart", key));
        }
    }
}

bool verifyFolders(const std::vector<std::string>& subProducts, const std::filesystem::path& p,
                   VerifyReport& report, const std::string& top, std::string& subProduct,
                   bool factoryContent) {
    const auto listed = [&subProducts](const std::string& name) {
        return std::find(subProducts.begin(), subProducts.end(), name) != subProducts.end();
    };
    const std::filesystem::path parent = p.parent_path();
    // Catches a file directly in the top folder ("Presets/Pad.vkp") or directly in a product
    // folder ("Presets/Sub/Pad.vkp"). This return leaves subProduct untouched, so callers must not
    // use it after a true result.
    if (!factoryContent && (parent == top || listed(parent.filename().string()))) {
        add(report, fmt::format("'{}' requires a subfolder.", p.string()));
        return true;
    }
    // Steps to the second element: "Presets/Sub/Bank/Pad.vkp" gives "Sub". A path of one element
    // gives an empty name. With factory content "Presets/Pad.vkp" gets this far, and "Pad.vkp" is
    // then looked up as the product.
    auto element = p.begin();
    if (element != p.end()) ++element;
    subProduct = element != p.end() ? element->string() : std::string();
    if (listed(subProduct)) return false;
    add(report, fmt::format("in path '{}' product '{}' not supported.", p.string(), subProduct));
    return true;
}

void formatVerifyReport(const VerifyReport& report, std::ostream& out) {
    constexpr const char* kEnd = "\r\n";
    const std::string path = report.path.string();
    if (report.problems.empty()) {
        out << "verify for path " << path << " passed.";
    } else {
        out << "verify for path " << path << " reported " << report.problems.size() << " problem(s):" << kEnd
            << kEnd;
        for (const std::string& problem : report.problems)
            out << problem << kEnd << std::flush;
    }
    // The "passed." line has no line end of its own, so these two close it and add one blank line.
    // After a list of problems, whose last line is already closed, they add two blank lines. The
    // manifest follows in both cases.
    out << kEnd << kEnd << "manifest:" << kEnd << kEnd;
    for (const std::string& line : report.manifest)
        out << line << kEnd << std::flush;
    out << std::flush;
}

} // namespace AM_FileArchive
