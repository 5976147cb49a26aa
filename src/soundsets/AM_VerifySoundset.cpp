// One soundset's checks. Entries are checked once each, in listing order; a preset file is loaded,
// checked and released before the next entry.
#include "soundsets/AM_VerifySoundset.h"

#include "engine/AM_PluginDefinition.h"
#include "presetfile/AM_ParserMeta.h"
#include "presetfile/AM_ParserScan.h"
#include "soundsets/AM_ArchiveJobSupport.h"
#include "soundsets/AM_ArchiveLog.h"
#include "soundsets/AM_SoundsetKeys.h"
#include "soundsets/AM_VerifyReport.h"
#include "soundsets/AM_VerifyThreadContext.h"

#include <string_view>

namespace fs = std::filesystem;

namespace AM_FileArchive {

namespace {

constexpr const char* kBlanks = " \t\n\v\f\r";

// For " Pad " the first kept index is 1 and the last is 3, so 3 characters remain. Text made of
// blanks alone has no first index and must return early, because substr would throw on npos.
std::string trimmedText(const std::string& s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Counts from 0. An index past the end gives an empty string, so callers can compare the result
// without checking the path's depth.
std::string element(const fs::path& p, std::size_t index) {
    auto it = p.begin();
    for (std::size_t i = 0; i < index && it != p.end(); ++i)
        ++it;
    return it == p.end() ? std::string() : it->string();
}

// The path below the top and sub-product folders with extensionCount extensions of the file name
// removed: "Presets/Sub/Bank/Pad.vkp" -> "Bank/Pad".
std::string presetKey(const fs::path& p, int extensionCount) {
    std::string key;
    std::size_t index = 0;
    std::size_t count = 0;
    for (auto it = p.begin(); it != p.end(); ++it)
        ++count;
    for (auto it = p.begin(); it != p.end(); ++it, ++index) {
        if (index < 2) continue;
        fs::path part = *it;
        // Only the last element loses extensions, so a folder "Vol.2" keeps its name. One
        // extension off "Pad.nksf" and two off "Pad.nksf.ogg" both leave "Pad", which is what lets
        // a preview meet its NKS preset under the same key. Elements are joined with '/' on every
        // platform.
        if (index + 1 == count)
            for (int i = 0; i < extensionCount; ++i)
                part = part.stem();
        if (!key.empty()) key += '/';
        key += part.string();
    }
    return key;
}

// The result points into the view's memory and is valid only while the view is held. The view is
// dereferenced here, so callers test it first.
std::string_view textOf(const AM_FileView::View& view) {
    return {reinterpret_cast<const char*>(view->data()), static_cast<std::size_t>(view->size())};
}

struct PairingTables {
    PairingTable presets, nksPresets, previews;
};

// Works in two phases: checkEntry judges one entry at a time and collects the keys of accepted
// presets and previews, then checkPairs compares the collected keys. Findings go straight into the
// caller's report. Context, reader and report are held by reference and must outlive the checker.
class SoundsetChecker {
public:
    SoundsetChecker(const VerifyThreadContext& context, Reader& reader, VerifyReport& report,
                    std::vector<std::string> subProducts, bool factoryContent, bool folderSoundset)
        : context_(context), reader_(reader), report_(report), subProducts_(std::move(subProducts)),
          factoryContent_(factoryContent), folderSoundset_(folderSoundset) {}

    void checkEntry(const Entry& entry) {
        const fs::path& p = entry.path;
        const std::string text = p.string();
        const bool folder = entry.size == 0; // an empty file counts as a folder
        // This sees blanks at the two ends of the whole path only. A blank before the extension,
        // as in "Presets/Pad .vkp", passes here and is caught by stemTrim. The test stands before
        // the return below so that folder names are covered as well.
        if (trimmedText(text) != text)
            problem(fmt::format("{} '{}' is not trimmed. Should be '{}'",
                                folder ? "directory name" : "file name", text, trimmedText(text)));
        // The config file is left to the reader's verifyConfig, which runs before the entries;
        // without this exit it would end as "file not recognized".
        if (folder || p == kConfigFileName) return;
        // Inside an archive the same name is not skipped and goes through the checks below.
        if (folderSoundset_ && p.filename() == ".DS_Store") return; // the Finder's, never packed
        const std::string top = element(p, 0);
        // Folder names are compared exactly, case included: "presets/Pad.vkp" ends in the last
        // branch as not recognized.
        if (top == "Presets" || top == "Modules") {
            checkPresetFile(p, top == "Presets");
        } else if (top == "Tunefiles") {
            stemTrim(p, "tune file name '{}' is not trimmed. Should be '{}{}'");
            if (p.extension() == ".tun")
                manifest(fmt::format("tunefile: '{}'", text));
            else
                problem(fmt::format("'{}' unknown file in directory", text));
        } else if (top == "Documentation") {
            stemTrim(p, "documentationm file name '{}' is not trimmed. Should be '{}{}'");
            if (p.extension() == ".pdf" || p.extension() == ".txt")
                manifest(fmt::format("documentation file: '{}'", text));
            else
                problem(fmt::format("'{}' unknown or misplaced file", text));
        } else if (top == "Wavetables") {
            stemTrim(p, "wavetable file name '{}' is not trimmed. Should be '{}{}'");
            checkWavetable(p);
        } else if (top == "NKS Presets") {
            checkNksPreset(p);
        } else if (top == "NKS Previews") {
            checkNksPreview(p);
        } else {
            problem(fmt::format("'{}' file not recognized", text));
        }
    }

    // Must run after the last entry, since a counterpart may be listed later than its partner.
    // Instruments and effects are paired apart, so the same preset name in an instrument and an
    // effect product is not reported as a duplicate.
    void checkPairs() {
        verifyPresetPairs(report_, instrument_.presets, instrument_.nksPresets, instrument_.previews,
                          subProducts_);
        verifyPresetPairs(report_, effect_.presets, effect_.nksPresets, effect_.previews, subProducts_);
        // Applies when both kinds have presets: NKS presets on one side alone are reported once
        // for the whole soundset.
        if (!instrument_.presets.empty() && !effect_.presets.empty() &&
            instrument_.nksPresets.empty() != effect_.nksPresets.empty())
            problem("not all preset subproducts have nks presets.");
    }

private:
    void problem(std::string text) { report_.problems.push_back(std::move(text)); }
    void manifest(std::string text) { report_.manifest.push_back(std::move(text)); }

    // format takes the file name, the trimmed stem and the extension.
    void stemTrim(const fs::path& p, const char* format) {
        // For "Pad .vkp" the stem "Pad " becomes "Pad", and the message suggests "Pad" followed by
        // ".vkp". The format arrives as a variable, so fmt cannot check it at compile time; a new
        // format string must fit these three arguments.
        const std::string stem = p.stem().string();
        const std::string trimmed = trimmedText(stem);
        if (trimmed != stem)
            problem(
                fmt::format(fmt::runtime(format), p.filename().string(), trimmed, p.extension().string()));
    }

    PairingTables& tablesFor(const PluginDefinition& definition) {
        return definition.kind != 0 ? effect_ : instrument_;
    }

    void checkWavetable(const fs::path& p) {
        const std::string text = p.string();
        // Tested first because for "Wavetables/a.wav" the second element is the file itself, and
        // the title message below would mislead.
        if (p.parent_path() == "Wavetables") return problem(fmt::format("'{}' requires a subfolder.", text));
        const std::string title = reader_.getTitle();
        // The folder must equal the reader's title exactly. With the title "Vol",
        // "Wavetables/Vol/a.wav" is listed and "Wavetables/vol/a.wav" is a problem.
        if (element(p, 1) != title)
            return problem(
                fmt::format("'{}' requires subfolder of same name as soundset: '{}'.", text, title));
        if (p.extension() == ".wav" || p.extension() == ".tqm")
            manifest(fmt::format("wavetable file: '{}'", text));
        else
            problem(fmt::format("'{}' unknown or misplaced file", text));
    }

    void checkPresetFile(const fs::path& p, bool presets) {
        const std::string text = p.string();
        stemTrim(p, "file name '{}' is not trimmed. Should be '{}{}'");
        // Held until the function returns, because both the scan and the metadata reader work on
        // text that points into it. Leaving the function releases the file before the next entry
        // is loaded.
        const AM_FileView::View view = reader_.loadFile(p);
        if (!view) return problem(fmt::format("'{}' could not be loaded.", text));
        std::string subProduct;
        std::optional<std::string> module;
        if (presets) {
            module = "main";
            // verifyFolders has already added its problem when it returns true, so leaving here
            // keeps it to one message.
            if (verifyFolders(subProducts_, p, report_, "Presets", subProduct, factoryContent_)) return;
        } else {
            // A module file takes its module name from its second path element and its product
            // from the front of the list. Without a folder table the module stays unset and is
            // reported below.
            if (context_.moduleFolders) module = context_.moduleFolders->moduleShortName(element(p, 1));
            subProduct = subProducts_.empty() ? std::string() : subProducts_.front();
        }
        if (!module || module->empty())
            return problem(
                fmt::format("'{}' could not determine module shortname for '{}'.", text, element(p, 1)));
        const AM_Parser::TypeScanResult scan =
            AM_Parser::scanPresetText(p, textOf(view), subProduct, *module, false, false);
        // The scan needs no definition, but tablesFor does, so an unknown product must leave here
        // before the pointer is used.
        const PluginDefinition* definition = AM_findPluginDefinition(subProduct.c_str());
        if (!definition)
            return problem(fmt::format("preset '{}', subproduct {} not supported", text, subProduct));
        switch (scan.type) {
        case AM_Parser::kScanLoadable: {
            // A loadable file below "Modules" passes silently: it has no counterparts to pair and
            // gets no manifest line.
            if (!presets) return;
            // Inserted before the metadata is checked, so a preset lacking its author or bank
            // still counts as a counterpart and does not cause a second, misleading message. The
            // author is tested first, and one missing field is reported at a time.
            tablesFor(*definition).presets[subProduct].insert(presetKey(p, 1));
            AM_Parser::PresetMeta meta;
            AM_Parser::readPresetMeta(meta, textOf(view));
            if (meta.author.empty())
                problem(fmt::format("preset '{}' requires Author name.", text));
            else if (meta.bank.empty())
                problem(fmt::format("preset '{}' requires Bank name.", text));
            else
                manifest(fmt::format("preset '{}' (verified)", text));
            return;
        }
        case AM_Parser::kScanOtherProduct:
            return problem(fmt::format("'{}' wrong product name, found: '{}' expected: '{}'", text, scan.name,
                                       context_.subProduct));
        case AM_Parser::kScanOtherKind:
            return problem(
                fmt::format("'{}' wrong module name, found: '{}' expected: '{}'", text, scan.name, *module));
        // A support file goes to the manifest as a hint and does not fail the soundset.
        case AM_Parser::kScanAcceptedNonPreset:
            return manifest(fmt::format("'{}' is support file. Please check if it is required.", text));
        default: // not a preset, or unreadable
            return problem(fmt::format("'{}' unknown or misplaced file", text));
        }
    }

    void checkNksPreset(const fs::path& p) {
        const std::string text = p.string();
        // The extension is tested twice: here against both known ones, before the file is loaded,
        // and below against the one that fits the product's kind, which is known only after the
        // folder check.
        const fs::path extension = p.extension();
        if (extension != ".nksf" && extension != ".nksfx")
            return problem(fmt::format("'{}' unknown or misplaced file", text));
        const AM_FileView::View view = reader_.loadFile(p);
        if (!view) return problem(fmt::format("'{}' could not be loaded", text));
        std::string subProduct;
        if (verifyFolders(subProducts_, p, report_, "NKS Presets", subProduct, factoryContent_)) return;
        const PluginDefinition* definition = AM_findPluginDefinition(subProduct.c_str());
        if (!definition)
            return problem(fmt::format("nks preset '{}', subproduct {} not supported", text, subProduct));
        // A nonzero kind means an effect, the same rule as in tablesFor: effects take ".nksfx",
        // instruments ".nksf".
        const bool effect = definition->kind != 0;
        if (effect && extension != ".nksfx")
            return problem(fmt::format("'{}' extension should be '.nksfx' but is '.nksf'", text));
        if (!effect && extension != ".nksf")
            return problem(fmt::format("'{}' extension should be '.nksf' but is '.nksfx'", text));
        const AM_Parser::TypeScanResult scan =
            AM_Parser::scanPresetText(p, textOf(view), subProduct, "main", true, false);
        if (scan.type == AM_Parser::kScanLoadable) {
            // Only a loadable preset enters the table. A rejected one is absent from pairing, so
            // its preview or preset may be reported as lacking a counterpart as well.
            tablesFor(*definition).nksPresets[subProduct].insert(presetKey(p, 1));
            manifest(fmt::format("nks preset '{}' (verified)", text));
        } else if (scan.type == AM_Parser::kScanOtherProduct) {
            problem(fmt::format("'{}' wrong product name, found: '{}' expected: '{}'", text, scan.name,
                                context_.subProduct));
        } else {
            problem(fmt::format("'{}' unkown or misplaced file", text));
        }
    }

    void checkNksPreview(const fs::path& p) {
        const std::string text = p.string();
        if (p.extension() != ".ogg") return problem(fmt::format("'{}' unknown file in directory", text));
        // The stem of "Pad.nksf.ogg" is "Pad.nksf", whose extension is ".nksf". A plain "Pad.ogg"
        // has an empty inner extension and is rejected.
        const fs::path inner = p.stem().extension();
        if (inner != ".nksf" && inner != ".nksfx")
            return problem(fmt::format("'{}' ogg file requires extension '.nksf.ogg' or '.nksfx.ogg'", text));
        std::string subProduct;
        if (verifyFolders(subProducts_, p, report_, "NKS Previews", subProduct, factoryContent_)) return;
        const PluginDefinition* definition = AM_findPluginDefinition(subProduct.c_str());
        if (!definition)
            return problem(fmt::format("NKS Preview '{}', subproduct {} not supported", text, subProduct));
        // Previews are judged by name and place; the audio itself is not loaded. Both extensions
        // come off here, to match the keys of the NKS presets.
        tablesFor(*definition).previews[subProduct].insert(presetKey(p, 2));
        manifest(fmt::format("nks preview '{}' found", text));
    }

    const VerifyThreadContext& context_;
    Reader& reader_;
    VerifyReport& report_;
    const std::vector<std::string> subProducts_;
    const bool factoryContent_;
    const bool folderSoundset_;
    PairingTables instrument_, effect_;
};

// Percent done after entry k of n; a single entry is all there is.
float verifyFraction(std::size_t k, std::size_t n) {
    // With 5 entries the values are 0, 25, 50, 75 and 100. The guard keeps n - 1 from being zero
    // for a single entry. The caller sets the fraction before checking an entry, so 100 shows
    // while the last one is still being checked.
    return n <= 1 ? 100.0f : 100.0f * static_cast<float>(k) / static_cast<float>(n - 1);
}

} // namespace

void verifySoundset(const VerifyThreadContext& context, Progress& progress, VerifyReport& report) {
    const fs::path& path = report.path;
    std::unique_ptr<Reader> reader = createReader(path);
    // An unreadable soundset leaves one problem and returns, as there are no entries to check.
    // Failure is signalled through the report alone: verify looks at whether problems is empty.
    if (!reader) {
        report.problems.push_back(
            fmt::format("'{}' has not archive format or doesn't exists.", path.string()));
        return;
    }
    if (!reader->open(path, JobSupport::keepEverything)) {
        report.problems.push_back(fmt::format("'{}' failed to load.", path.string()));
        return;
    }
    progress.addMessage("preparing verify");
    progress.addMessage("verifying config file");
    // The presence of the key decides; its value is not read.
    const bool factoryContent = reader->hasUserData(kKeyFactoryContent);
    reader->verifyConfig(report);
    std::vector<std::string> subProducts;
    // The pointer form of any_cast gives null for another type instead of throwing, so a value of
    // the wrong type is reported like an absent key. The list then stays empty, and verifyFolders
    // finds no supported product for the content files.
    if (const boost::any* value = reader->findUserData(kKeySubProduct);
        value && boost::any_cast<std::vector<std::string>>(value))
        subProducts = *boost::any_cast<std::vector<std::string>>(value);
    else
        report.problems.push_back(fmt::format("soundset has no key '{}'.", kKeySubProduct));

    progress.addMessage("verifying files");
    // The reader's own kind, not the path's extension: a folder "Vol.2" is still a folder.
    SoundsetChecker checker(context, *reader, report, subProducts, factoryContent,
                            getArchiveKind(path) == KindFolder);
    const std::vector<Entry>& entries = reader->getEntries();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        progress.setFraction(verifyFraction(k, entries.size()));
        checker.checkEntry(entries[k]);
    }
    checker.checkPairs();
}

} // namespace AM_FileArchive
