// Soundset verification on real soundset folders and ZIP archives built in temporary folders: the
// findings of every rule, the logs beside the soundsets and the verify-then-pack job.
#include "soundsets/AM_VerifyJob.h"
#include "ArchiveJobTestSupport.h"
#include "engine/AM_ControllerLayout.h"
#include "engine/AM_PluginDefinition.h"
#include "params/ParameterInfo.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_File.h"
#include "sdk/win32/FileManager.h"
#include "soundsets/AM_PackJob.h"
#include "soundsets/AM_VerifyReport.h"
#include "soundsets/AM_VerifyThreadContext.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <RIFF.h>
#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

namespace {

// The running product's table gains an effect "KorvFX" and an instrument "Tellum" (whose scan
// accepts wavetables as support files) for one test.
class VerifyDefinitionsScope {
public:
    // Entry 0 stays untouched; entries 1 to 3 are saved first and then overwritten. Entry 3
    // becomes a default-constructed definition, so whatever the product had there cannot mix with
    // the two added names. The table is the process-wide one, so an object of this class has to
    // exist before a verification starts and must outlive it.
    VerifyDefinitionsScope() {
        PluginDefinition* table = AM_pluginDefinitions();
        std::copy(table + 1, table + 4, saved_);
        table[1] = definition("KorvFX", AM_fourCharCode("KvFx"), 1);
        table[2] = definition("Tellum", AM_fourCharCode("TlMm"), 0);
        table[3] = PluginDefinition();
    }
    // Puts entries 1 to 3 back even when an ASSERT leaves the test early, so the added products do
    // not reach later tests in the same process.
    ~VerifyDefinitionsScope() { std::copy(saved_, saved_ + 3, AM_pluginDefinitions() + 1); }
    // A copy would write its saved entries into the table a second time, at the end of its own
    // life, so copying is ruled out.
    VerifyDefinitionsScope(const VerifyDefinitionsScope&) = delete;
    VerifyDefinitionsScope& operator=(const VerifyDefinitionsScope&) = delete;

private:
    // strncpy fills at most all but the last byte of the name and pads the rest with zeros.
    // "KorvFX" and "Tellum" are far shorter than that limit only as long as the name field is
    // longer than they are; a longer name would be cut without notice.
    static PluginDefinition definition(const char* name, std::int32_t id, std::int32_t kind) {
        PluginDefinition d;
        d.kind = kind;
        d.pluginId = id;
        std::strncpy(d.name, name, sizeof d.name - 1);
        return d;
    }
    // The table's entries 1 to 3 as they were before the constructor ran.
    PluginDefinition saved_[3];
};

// Builds a preset text with a meta block, the product line and the module line. An empty author or
// bank leaves out the whole key instead of writing an empty value, which is how the tests reach
// the "requires Author name" and "requires Bank name" findings. The meta block itself is still
// written when both are empty.
std::string verifyPreset(const std::string& product, const std::string& author = "Jo",
                         const std::string& bank = "Factory", const std::string& module = "main") {
    std::string meta = "/*@Meta\n\n";
    if (!bank.empty()) meta += "Bank:\n'" + bank + "'\n\n";
    if (!author.empty()) meta += "Author:\n'" + author + "'\n\n";
    return meta + "*/\n#AM=" + product + "\n#cm=" + module + "\nVCF1:Cutoff=0.5\n";
}

// The bytes of a real NKS file whose plug-in state is a preset text of the product.
std::string verifyNks(const std::string& product) {
    // Each product's file is built once per process and then handed out as a copy, because the
    // case tables ask for the same product several times. The map has no lock: the callers are the
    // test bodies, which fill their tables before any verify thread starts.
    static std::map<std::string, std::string> made;
    if (const auto it = made.find(product); it != made.end()) return it->second;
    ktest::TempDir dir;
    NKS_Data data;
    data.setSoundInfoProperty(&SoundInfoChunkProperty::kName, "Pad");
    data.setSoundInfoProperty(&SoundInfoChunkProperty::kVendor, "tavr");
    data.setSoundInfoProperty(&SoundInfoChunkProperty::kDeviceType, "INST");
    data.setSoundInfoProperty(&SoundInfoChunkProperty::kAuthor, "Jo");
    data.addBankChainEntry(product);
    // The layout below stores the address of infos[0], so this vector must not be resized or
    // destroyed while the layout is in use.
    std::vector<ParameterInfo> infos(1);
    infos[0].publishedIndex = 7;
    std::vector<AM_ControllerLayoutPage> layout(1);
    layout[0].name = "Main";
    layout[0].sections.push_back({"Filter", {{"Cutoff", &infos[0]}}});
    data.controllerAssignments() = ControllerAssignmentChunk::build(layout);
    data.pluginInfo().setIntValue(&PluginInfoChunkProperty::kVstMagic, 0x4b6f7276);
    // The product name goes into this state text as well as into the bank chain entry above, so
    // the two agree. For "Quaxel" placed in a Korvane folder, the expected finding therefore names
    // Quaxel as found.
    const std::string state = "#pgm=Pad\n#AM=" + product + "\nVCF1:Cutoff=0.50\n";
    data.setPresetData(state.data(), state.size());
    {
        // The first letter takes the lowest byte, so the code reads N, I, K, S when stored in
        // little-endian order. The cast on the last letter makes the whole expression unsigned.
        constexpr std::uint32_t kNiks = 'N' | 'I' << 8 | 'K' << 16 | static_cast<std::uint32_t>('S') << 24;
        // The inner block ends the life of both objects before preset.nksf is read back. They are
        // destroyed in reverse order, so nks goes before the riff it was given a pointer to.
        RIFF::File riff(kNiks);
        NKS_File::checkForm(&riff);
        NKS_File nks(&riff, &data);
        nks.write((dir / "preset.nksf").string());
    }
    // The bytes are kept in the map because the temporary folder with the file disappears when
    // this function returns.
    return made[product] = ktest::readFile(dir / "preset.nksf");
}

// Both parameters are raw JSON text. An empty optional omits the sub_product key altogether, which
// differs from passing an empty list. The extra text is a complete member without its comma:
// "\"factory_content\": \"yes\"" is appended as ', "factory_content": "yes"' before the closing
// brace.
std::string verifyConfig(const std::optional<std::string>& subProducts, const std::string& extra = "") {
    // The title is fixed to "Pads", and the wavetable rule compares the folder below Wavetables
    // with it. That is why Wavetables/Pads/Saw.wav is accepted in the cases and
    // Wavetables/Leads/Saw.wav is not. Changing the title means changing those paths and the
    // expected texts too.
    std::string config =
        "{\"type\": \"tavr-soundset\", \"manufacturer\": \"tavr\", \"main_product\": \"Korvane\", "
        "\"min_product_version\": \"1.1\", \"title\": \"Pads\", \"revision\": 1";
    if (subProducts) config += ", \"sub_product\": " + *subProducts;
    if (!extra.empty()) config += ", " + extra;
    return config + "}";
}

// A name ending in '/' is an (empty) folder.
using VerifyFiles = std::vector<std::pair<std::string, std::string>>;

// Names are relative to the soundset folder. Nothing here creates the parents of an ordinary file,
// so this relies on writeFile to do it.
void writeVerifyFolder(const fs::path& folder, const std::string& config, const VerifyFiles& files) {
    ktest::writeFile(folder / "config.json", config);
    for (const auto& [name, content] : files) {
        // back() requires a non-empty name. The slash form exists for folders that no file would
        // otherwise bring into being, such as "Documentation/Empty /" if it had to be listed as a
        // folder without content.
        if (name.back() == '/')
            fs::create_directories(folder / name);
        else
            ktest::writeFile(folder / name, content);
    }
}

// Makes a fresh context with the maker and product that verifyConfig writes. Passing no table
// gives one that knows a single module folder, Envelope with the short name ENV; a preset under
// Modules/Chorus therefore ends in "could not determine module shortname". A caller can pass its
// own table to change that outcome.
std::shared_ptr<VerifyThreadContext>
verifyContext(std::shared_ptr<const ModuleFolderTable> folders = nullptr) {
    auto context = std::make_shared<VerifyThreadContext>();
    context->maker = "tavr";
    context->product = "Korvane";
    context->subProduct = "Korvane";
    context->moduleFolders =
        folders ? std::move(folders)
                : std::make_shared<ModuleFolderMap>(std::map<std::string, std::string>{{"Envelope", "ENV"}});
    return context;
}

// verify on a thread of its own (it names its thread).
bool runVerify(const std::vector<fs::path>& paths, const std::shared_ptr<VerifyThreadContext>& context,
               const std::shared_ptr<Progress>& progress) {
    // The thread writes this variable by reference. The join comes before the return, so the
    // value, and the reports in the context, are complete when the caller reads them.
    bool result = false;
    std::thread([&] { result = verify(paths, true, progress, context); }).join();
    return result;
}

// Drops the lines about the configuration from a manifest so that the cases can list just what
// their files produce. It is not applied to problems: a configuration problem, such as the missing
// sub_product key, has to be listed in the case.
std::vector<std::string> withoutConfigLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (!line.starts_with("config: ") && line != "'config.json' found.") out.push_back(line);
    return out;
}

// Works on its own copy, so the report stays in its original order. Duplicates are kept, and a
// finding reported twice does not compare equal to one expected once.
std::vector<std::string> sortedLines(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

class ThrowingFolderTable final : public ModuleFolderTable {
public:
    // Throws for whatever folder is asked, which places an exception in the middle of a soundset's
    // checks. The message text matters: it reappears in the expected "INTERNAL ERROR" finding.
    std::optional<std::string> moduleShortName(const std::string&) const override {
        throw std::runtime_error("folder table is closed");
    }
};

// Records every program the file manager layer would start.
struct VerifyLaunches {
    // One argument list per launch, in the order of the launches.
    std::vector<std::vector<std::string>> calls;
    // The launcher is set for the whole process and receives this object's address as its user
    // pointer. The object must therefore stay where it is and exist before the code that may open
    // a log runs.
    VerifyLaunches() {
        win32::setProgramLauncher(
            [](const std::vector<std::string>& argv, void* user) {
                static_cast<VerifyLaunches*>(user)->calls.push_back(argv);
                // No program is started; the caller just gets 0 as the result.
                return 0;
            },
            this);
    }
    // Clears the function and the user pointer together, so a later launch cannot reach the
    // destroyed object.
    ~VerifyLaunches() { win32::setProgramLauncher(nullptr, nullptr); }
    // The registered pointer names one particular object; a copy would not receive the calls, yet
    // its destructor would remove the launcher.
    VerifyLaunches(const VerifyLaunches&) = delete;
    VerifyLaunches& operator=(const VerifyLaunches&) = delete;
    // Reduces each launch to the file it opens. A call that is not exactly "xdg-open" with one
    // argument turns into "?", so an unexpected launch makes the comparison fail instead of being
    // dropped.
    std::vector<std::string> opened() const {
        std::vector<std::string> out;
        for (const auto& argv : calls)
            out.push_back(argv.size() == 2 && argv[0] == "xdg-open" ? argv[1] : "?");
        return out;
    }
};

// Each status text with the name of the thread that posted it.
class ThreadNamingProgress final : public Progress {
public:
    // The name is read on the calling thread at the moment of the call. One thread can carry
    // different names over time, and this is what lets a test see where verifying ended and
    // packing began.
    void addMessage(const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_.emplace_back(AM_STD::threadName(), text);
    }
    // Fractions and counters are discarded, because the tests with this class look at the texts
    // and the finished flag.
    void setFraction(float) override {}
    void setFinished() override { finished_ = true; }
    void setCurrent(int) override {}
    void setTotal(int) override {}
    const char* getMessage() const override { return ""; }
    float getFraction() const override { return 0; }
    bool isFinished() const override { return finished_; }
    int getCurrent() const override { return 0; }
    int getTotal() const override { return 0; }
    // Returns a copy made under the lock, so the caller can walk through it while further messages
    // arrive.
    std::vector<std::pair<std::string, std::string>> texts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

private:
    // Mutable because the const reader texts() has to lock it as well.
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> texts_;
    // Atomic because it is set and read without the mutex, possibly on different threads.
    std::atomic<bool> finished_{false};
};

// Keeps the context and the progress alive after the job, so a test can examine them once
// runVerifyTask has returned.
struct VerifyTaskRun {
    std::shared_ptr<VerifyThreadContext> context;
    std::shared_ptr<ThreadNamingProgress> progress = std::make_shared<ThreadNamingProgress>();
};

// Starts the verify thread and polls the context like the editor's timer until the job is complete.
VerifyTaskRun runVerifyTask(const std::vector<fs::path>& paths, std::int32_t verifyOnly) {
    VerifyTaskRun run;
    run.context = verifyContext();
    run.context->verifyOnly = verifyOnly;
    // With this mode an archive that already exists leads to a question, which the test on the
    // pack's question depends on.
    run.context->overwriteMode = OverwriteMode::Ask;
    // The job gets the shared context first, then the running thread is stored in that same
    // context, which is what join() below works with. Polling starts after this assignment, so
    // this function does not poll a context without its thread.
    run.context->thread = std::make_unique<std::thread>(startVerifyThread(paths, run.progress, run.context));
    // A steady clock is used so that a change of the system time neither shortens nor stretches
    // the 30 seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!run.context->pollOnGuiThread()) {
        if (std::chrono::steady_clock::now() > end) {
            // ADD_FAILURE records the failure and carries on. The fatal FAIL() cannot be used
            // here, since it returns nothing from a function that has a result.
            ADD_FAILURE() << "the verify job did not end";
            // Abandoning has to come before the join: the job has just shown that it does not end
            // by itself, and a join alone could wait for ever.
            run.context->abandon();
            run.context->join();
            break;
        }
        // Gives up the processor between polls; one millisecond adds hardly any delay to a job
        // that ends quickly.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return run;
}

} // namespace

TEST(AM_VerifyJob, FolderSoundsetsGetExactFindings) {
    // The scope must cover the building of the cases and every run, as KorvFX and Tellum are known
    // just while it exists.
    const VerifyDefinitionsScope definitions;
    const std::string good = verifyPreset("Korvane");
    const std::string both = "[\"Korvane\", \"KorvFX\"]";
    // One soundset folder with everything the verification should say about it. The texts are
    // compared in full, so a change to the wording of a finding has to be made here too.
    struct Case {
        const char* name;
        // Raw JSON for the sub_product key; std::nullopt leaves the key out, which makes even the
        // Korvane presets unsupported in the last case.
        std::optional<std::string> subProducts;
        std::string extra;
        VerifyFiles files;
        // An empty list also means that verify must return true. Module names are compared without
        // their number: a preset with "#cm=LFO1" under Modules/Envelope is reported as found
        // 'Korvane:LFO', expected 'ENV', while "#cm=ENV1" in the same place passes.
        std::vector<std::string> problems;
        // A file may appear here and among the problems. 'Lead .vkp' has an untrimmed name, which
        // is a problem, but its content still counts as verified.
        std::vector<std::string> manifest; // without the configuration's lines
    };
    // Some outcomes are easy to misread. A preset lacking both author and bank gets just the
    // author finding. With factory content the part after Presets is taken as the product, so
    // Presets/Loose.vkp is reported as product 'Loose.vkp'. In the pairing case, Pad exists in
    // banks A and B, giving "appears 2 times", and Korvane has a preview without an NKS preset.
    // The .DS_Store files of the first case appear in neither list, because this is a folder and
    // not an archive.
    const std::vector<Case> cases = {
        {"a complete soundset passes",
         both,
         "",
         {{"Presets/Korvane/Bank/Pad.vkp", good},
          {"Presets/Korvane/Bank/.DS_Store", "finder"},
          {".DS_Store", "finder"},
          {"NKS Presets/Korvane/Bank/Pad.nksf", verifyNks("Korvane")},
          {"NKS Previews/Korvane/Bank/Pad.nksf.ogg", "OggS"},
          {"Presets/KorvFX/Bank/Echo.vkp", verifyPreset("KorvFX")},
          {"NKS Presets/KorvFX/Bank/Echo.nksfx", verifyNks("KorvFX")},
          {"NKS Previews/KorvFX/Bank/Echo.nksfx.ogg", "OggS"},
          {"Modules/Envelope/Slow.vkp", "#AM=Korvane\n#cm=ENV1\n"},
          {"Documentation/ReadMe.txt", "read me"},
          {"Tunefiles/Just.tun", "[Tuning]"},
          {"Wavetables/Pads/Saw.wav", "RIFF"},
          {"Wavetables/Pads/Vowels/Formant.tqm", "Wave"}},
         {},
         {"preset 'Presets/Korvane/Bank/Pad.vkp' (verified)",
          "preset 'Presets/KorvFX/Bank/Echo.vkp' (verified)",
          "nks preset 'NKS Presets/Korvane/Bank/Pad.nksf' (verified)",
          "nks preset 'NKS Presets/KorvFX/Bank/Echo.nksfx' (verified)",
          "nks preview 'NKS Previews/Korvane/Bank/Pad.nksf.ogg' found",
          "nks preview 'NKS Previews/KorvFX/Bank/Echo.nksfx.ogg' found",
          "documentation file: 'Documentation/ReadMe.txt'", "tunefile: 'Tunefiles/Just.tun'",
          "wavetable file: 'Wavetables/Pads/Saw.wav'",
          "wavetable file: 'Wavetables/Pads/Vowels/Formant.tqm'"}},
        {"wrong product and module",
         "[\"Korvane\", \"Tellum\"]",
         "",
         {{"Presets/Korvane/Bank/Alien.vkp", verifyPreset("Quaxel")},
          {"Presets/Korvane/Bank/Env.vkp", "#AM=Korvane\n#cm=ENV1\n"},
          {"Presets/Korvane/Bank/Notes.xyz", "notes"},
          {"Presets/Tellum/Bank/Wave.wav", "RIFF"},
          {"Modules/Envelope/Lfo.vkp", "#AM=Korvane\n#cm=LFO1\n"},
          {"Modules/Chorus/Wide.vkp", "#AM=Korvane\n#cm=CHO1\n"}},
         {"'Presets/Korvane/Bank/Alien.vkp' wrong product name, found: 'Quaxel' expected: 'Korvane'",
          "'Presets/Korvane/Bank/Env.vkp' wrong module name, found: 'ENV' expected: 'main'",
          "'Presets/Korvane/Bank/Notes.xyz' unknown or misplaced file",
          "'Modules/Envelope/Lfo.vkp' wrong module name, found: 'Korvane:LFO' expected: 'ENV'",
          "'Modules/Chorus/Wide.vkp' could not determine module shortname for 'Chorus'."},
         {"'Presets/Tellum/Bank/Wave.wav' is support file. Please check if it is required."}},
        {"author and bank",
         both,
         "",
         {{"Presets/Korvane/Bank/NoAuthor.vkp", verifyPreset("Korvane", "", "Factory")},
          {"Presets/Korvane/Bank/NoBank.vkp", verifyPreset("Korvane", "Jo", "")},
          {"Presets/Korvane/Bank/Neither.vkp", verifyPreset("Korvane", "", "")},
          {"Presets/Korvane/Bank/NoMeta.vkp", "#AM=Korvane\n#cm=main\n"}},
         {"preset 'Presets/Korvane/Bank/NoAuthor.vkp' requires Author name.",
          "preset 'Presets/Korvane/Bank/NoBank.vkp' requires Bank name.",
          "preset 'Presets/Korvane/Bank/Neither.vkp' requires Author name.",
          "preset 'Presets/Korvane/Bank/NoMeta.vkp' requires Author name."},
         {}},
        {"trims of whole paths and stems",
         both,
         "",
         {{"Presets/Korvane/Bank/Lead .vkp", good},
          {" Notes.txt", "notes"},
          {"Presets/Korvane/Bank /", ""},
          {"Documentation/Empty ", ""},
          {"Tunefiles/Just .tun", "[Tuning]"},
          {"Tunefiles/Just.scl", "! scala"},
          {"Documentation/Read Me .pdf", "%PDF"},
          {"Documentation/Manual.doc", "doc"},
          {"Wavetables/Pads/Saw .wav", "RIFF"}},
         {"file name 'Lead .vkp' is not trimmed. Should be 'Lead.vkp'",
          "file name ' Notes.txt' is not trimmed. Should be 'Notes.txt'", "' Notes.txt' file not recognized",
          "directory name 'Presets/Korvane/Bank ' is not trimmed. Should be 'Presets/Korvane/Bank'",
          "directory name 'Documentation/Empty ' is not trimmed. Should be 'Documentation/Empty'",
          "tune file name 'Just .tun' is not trimmed. Should be 'Just.tun'",
          "'Tunefiles/Just.scl' unknown file in directory",
          "documentationm file name 'Read Me .pdf' is not trimmed. Should be 'Read Me.pdf'",
          "'Documentation/Manual.doc' unknown or misplaced file",
          "wavetable file name 'Saw .wav' is not trimmed. Should be 'Saw.wav'"},
         {"preset 'Presets/Korvane/Bank/Lead .vkp' (verified)", "tunefile: 'Tunefiles/Just .tun'",
          "documentation file: 'Documentation/Read Me .pdf'", "wavetable file: 'Wavetables/Pads/Saw .wav'"}},
        {"subfolder rules",
         both,
         "",
         {{"Presets/Korvane/Pad.vkp", good},
          {"Presets/Loose.vkp", good},
          {"Presets/Other/Bank/Pad.vkp", good},
          {"NKS Presets/Korvane/Pad.nksf", verifyNks("Korvane")},
          {"NKS Previews/Korvane/Pad.nksf.ogg", "OggS"},
          {"Wavetables/Saw.wav", "RIFF"},
          {"Wavetables/Leads/Saw.wav", "RIFF"},
          {"Wavetables/Pads/Saw.txt", "text"}},
         {"'Presets/Korvane/Pad.vkp' requires a subfolder.", "'Presets/Loose.vkp' requires a subfolder.",
          "in path 'Presets/Other/Bank/Pad.vkp' product 'Other' not supported.",
          "'NKS Presets/Korvane/Pad.nksf' requires a subfolder.",
          "'NKS Previews/Korvane/Pad.nksf.ogg' requires a subfolder.",
          "'Wavetables/Saw.wav' requires a subfolder.",
          "'Wavetables/Leads/Saw.wav' requires subfolder of same name as soundset: 'Pads'.",
          "'Wavetables/Pads/Saw.txt' unknown or misplaced file"},
         {}},
        {"factory content lies directly in the sub-product folder",
         both,
         "\"factory_content\": \"yes\"",
         {{"Presets/Korvane/Pad.vkp", good}, {"Presets/Loose.vkp", good}},
         {"in path 'Presets/Loose.vkp' product 'Loose.vkp' not supported."},
         {"preset 'Presets/Korvane/Pad.vkp' (verified)"}},
        {"NKS presets and previews",
         "[\"Korvane\", \"KorvFX\", \"Ghost\"]",
         "",
         {{"NKS Presets/KorvFX/Bank/Fx.nksf", verifyNks("KorvFX")},
          {"NKS Presets/Korvane/Bank/Pad.nksfx", verifyNks("Korvane")},
          {"NKS Presets/Korvane/Bank/Pad.fxp", verifyNks("Korvane")},
          {"NKS Presets/Korvane/Bank/Alien.nksf", verifyNks("Quaxel")},
          {"NKS Presets/Ghost/Bank/Boo.nksf", verifyNks("Ghost")},
          {"Presets/Ghost/Bank/Boo.vkp", verifyPreset("Ghost")},
          {"NKS Previews/Ghost/Bank/Boo.nksf.ogg", "OggS"},
          {"NKS Previews/Korvane/Bank/Pad.ogg", "OggS"},
          {"NKS Previews/Korvane/Bank/Pad.nksf.mp3", "ID3"},
          {"NKS Previews/KorvFX/Bank/Fx.nksf.ogg", "OggS"}},
         {"'NKS Presets/KorvFX/Bank/Fx.nksf' extension should be '.nksfx' but is '.nksf'",
          "'NKS Presets/Korvane/Bank/Pad.nksfx' extension should be '.nksf' but is '.nksfx'",
          "'NKS Presets/Korvane/Bank/Pad.fxp' unknown or misplaced file",
          "'NKS Presets/Korvane/Bank/Alien.nksf' wrong product name, found: 'Quaxel' expected: 'Korvane'",
          "nks preset 'NKS Presets/Ghost/Bank/Boo.nksf', subproduct Ghost not supported",
          "preset 'Presets/Ghost/Bank/Boo.vkp', subproduct Ghost not supported",
          "NKS Preview 'NKS Previews/Ghost/Bank/Boo.nksf.ogg', subproduct Ghost not supported",
          "'NKS Previews/Korvane/Bank/Pad.ogg' ogg file requires extension '.nksf.ogg' or '.nksfx.ogg'",
          "'NKS Previews/Korvane/Bank/Pad.nksf.mp3' unknown file in directory"},
         // A preview's own extension is not held against the effect flag.
         {"nks preview 'NKS Previews/KorvFX/Bank/Fx.nksf.ogg' found"}},
        {"pairing of presets, NKS presets and previews",
         both,
         "",
         {{"Presets/Korvane/A/Pad.vkp", good},
          {"Presets/Korvane/B/Pad.vkp", good},
          {"NKS Previews/Korvane/A/Pad.nksf.ogg", "OggS"},
          {"Presets/KorvFX/Bank/Echo.vkp", verifyPreset("KorvFX")},
          {"NKS Presets/KorvFX/Bank/Echo.nksfx", verifyNks("KorvFX")}},
         {"preset name 'Pad' is not unique, appears 2 times.",
          "Archive contains tavr presets and NKS previews for product Korvane, but no NKS presets",
          "not all preset subproducts have nks presets."},
         {"preset 'Presets/Korvane/A/Pad.vkp' (verified)", "preset 'Presets/Korvane/B/Pad.vkp' (verified)",
          "nks preview 'NKS Previews/Korvane/A/Pad.nksf.ogg' found",
          "preset 'Presets/KorvFX/Bank/Echo.vkp' (verified)",
          "nks preset 'NKS Presets/KorvFX/Bank/Echo.nksfx' (verified)"}},
        {"no sub-product key",
         std::nullopt,
         "",
         {{"Presets/Korvane/Bank/Pad.vkp", good}, {"Modules/Envelope/Slow.vkp", "#AM=Korvane\n#cm=ENV1\n"}},
         {"config: missing key 'sub_product'.", "soundset has no key 'sub_product'.",
          "in path 'Presets/Korvane/Bank/Pad.vkp' product 'Korvane' not supported.",
          "preset 'Modules/Envelope/Slow.vkp', subproduct  not supported"},
         {}},
    };
    for (const Case& c : cases) {
        // Each case gets its own temporary folder, so files of one case cannot turn up in the
        // listing of the next.
        ktest::TempDir dir;
        const fs::path folder = dir / "Pads";
        writeVerifyFolder(folder, verifyConfig(c.subProducts, c.extra), c.files);
        // Reports collect in the context, so a new one is needed per case for the count of one
        // below to hold.
        const auto context = verifyContext();
        const bool passed = runVerify({folder}, context, std::make_shared<ktest::RecordingProgress>());
        // Fatal on purpose: the next line indexes the first report.
        ASSERT_EQ(context->reports.size(), 1u) << c.name;
        const VerifyReport& report = context->reports[0];
        EXPECT_EQ(report.path, folder) << c.name;
        // The result follows the problems alone. The first case has a full manifest and still has
        // to pass.
        EXPECT_EQ(passed, c.problems.empty()) << c.name;
        // A folder lists in the file system's order; the findings themselves are exact.
        EXPECT_EQ(sortedLines(report.problems), sortedLines(c.problems)) << c.name;
        EXPECT_EQ(sortedLines(withoutConfigLines(report.manifest)), sortedLines(c.manifest)) << c.name;
    }
}

TEST(AM_VerifyJob, ZipSoundsetsReportInListingOrderAndFlagFinderFiles) {
    const VerifyDefinitionsScope definitions;
    ktest::TempDir dir;
    const fs::path archive = dir / "Pads.tavr-soundset";
    // The entries are stored in this order and the findings are expected in the same order, so the
    // lists below are compared without sorting. Folders are entries of their own here and count
    // towards the progress.
    ASSERT_TRUE(ktest::writeRawZip(archive, {{"config.json", verifyConfig("[\"Korvane\"]")},
                                             {".DS_Store", "finder"},
                                             {"Presets/", ""},
                                             {"Presets/Korvane/", ""},
                                             {"Presets/Korvane/Bank/", ""},
                                             {"Presets/Korvane/Bank/Pad.vkp", verifyPreset("Korvane")},
                                             {"Presets/Korvane/Bank/.DS_Store", "finder"},
                                             {"__MACOSX/Presets/._Pad.vkp", "fork"},
                                             {"Tunefiles/Just.tun", "[Tuning]"}}));
    const auto context = verifyContext();
    const auto progress = std::make_shared<ktest::RecordingProgress>();
    // The Finder files are the reason for the failure. A folder soundset with .DS_Store files in
    // the same two places passes, but in an archive they are already part of what would be
    // delivered.
    EXPECT_FALSE(runVerify({archive}, context, progress));
    ASSERT_EQ(context->reports.size(), 1u);
    EXPECT_EQ(context->reports[0].problems,
              (std::vector<std::string>{"'.DS_Store' file not recognized",
                                        "'Presets/Korvane/Bank/.DS_Store' unknown or misplaced file",
                                        "'__MACOSX/Presets/._Pad.vkp' file not recognized"}));
    EXPECT_EQ(withoutConfigLines(context->reports[0].manifest),
              (std::vector<std::string>{"preset 'Presets/Korvane/Bank/Pad.vkp' (verified)",
                                        "tunefile: 'Tunefiles/Just.tun'"}));
    // The configuration is reported ahead of the other files; withoutConfigLines would hide this
    // line, so it is checked separately.
    EXPECT_EQ(context->reports[0].manifest.front(), "'config.json' found.");
    // One fraction per entry, from 0 to 100.
    const std::vector<float> fractions = progress->fractions();
    // The archive holds nine entries, three of them folders, so there are nine fractions with
    // eight steps between the first at 0 and the last at 100.
    ASSERT_EQ(fractions.size(), 9u);
    EXPECT_EQ(fractions.front(), 0.0f);
    EXPECT_EQ(fractions.back(), 100.0f);
}

TEST(AM_VerifyJob, EachSoundsetGetsItsReportWhateverHappensToTheOthers) {
    const VerifyDefinitionsScope definitions;
    ktest::TempDir dir;
    // This path is deliberately never created.
    const fs::path missing = dir / "Missing";
    const fs::path garbage = dir / "Garbage.tavr-soundset";
    ktest::writeFile(garbage, "this is no zip archive");
    const fs::path broken = dir / "Broken.tavr-soundset";
    // The module folder table fails at the first module preset: the checks of that soundset end there.
    ASSERT_TRUE(ktest::writeRawZip(broken, {{"config.json", verifyConfig("[\"Korvane\"]")},
                                            {"Modules/Envelope/Slow.vkp", "#AM=Korvane\n#cm=ENV1\n"},
                                            {"Presets/Korvane/Bank/Alien.vkp", verifyPreset("Quaxel")}}));
    // An archive with nothing but its configuration. It has no problems, and its single entry is
    // the edge case for the progress fraction checked at the end.
    const fs::path single = dir / "Single.tavr-soundset";
    ASSERT_TRUE(ktest::writeRawZip(single, {{"config.json", verifyConfig("[\"Korvane\"]")}}));

    ktest::LogCapture log;
    const auto context = verifyContext(std::make_shared<ThrowingFolderTable>());
    const auto progress = std::make_shared<ktest::RecordingProgress>();
    // The good soundset comes last, so its report shows that the three failures before it did not
    // stop the run. The overall result is still false.
    EXPECT_FALSE(runVerify({missing, garbage, broken, single}, context, progress));
    ASSERT_EQ(context->reports.size(), 4u);
    EXPECT_EQ(context->reports[0].problems,
              (std::vector<std::string>{
                  fmt::format("'{}' has not archive format or doesn't exists.", missing.string())}));
    EXPECT_EQ(context->reports[1].problems,
              (std::vector<std::string>{fmt::format("'{}' failed to load.", garbage.string())}));
    // The Quaxel preset comes after the module preset in the archive. Its wrong product name is
    // missing from this list because the exception ended the checks of this soundset before that
    // entry was reached.
    EXPECT_EQ(context->reports[2].problems,
              (std::vector<std::string>{"INTERNAL ERROR: verify exception folder table is closed"}));
    EXPECT_TRUE(context->reports[3].problems.empty());
    EXPECT_EQ(context->reports[3].path, single);
    // The counter covers soundsets, not files, and it advances for those that could not be opened
    // as well, so it ends at 4 of 4.
    EXPECT_EQ(progress->getTotal(), 4);
    EXPECT_EQ(progress->getCurrent(), 4);
    const std::vector<std::string> messages = progress->messages();
    // Two of the four paths can be opened, Broken and Single; the missing and the garbage one end
    // before their files are looked at.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "verifying files"), 2);
    EXPECT_EQ(messages.front(), fmt::format("verifying '{}'", missing.string()));
    EXPECT_EQ(messages.back(), "verifying files");
    // A soundset of one entry is complete, not 0/0.
    EXPECT_EQ(progress->fractions().back(), 100.0f);
    // verifyOnly: the job is over.
    EXPECT_TRUE(progress->isFinished());
    EXPECT_EQ(context->state.load(), ThreadContext::Done);
}

TEST(AM_VerifyJob, LogsLieBesideTheSoundsetsAndOpenWhenSomethingIsWrong) {
    // The reports are filled in by hand here, so neither product definitions nor soundset content
    // is needed.
    ktest::TempDir dir;
    fs::create_directories(dir / "Pads");
    fs::create_directories(dir / "Leads");
    fs::create_directories(dir / "Blocked");
    const fs::path padsLog = dir / "Pads.tavr-soundset-log.txt";
    // The 4096 characters are more than the new report has, so a log that was overwritten without
    // being cut off would keep a tail of them and fail the comparison.
    ktest::writeFile(padsLog, std::string(4096, 'x')); // an older, longer log
    const fs::path leadsLog = dir / "Leads.tavr-soundset-log.txt";
    // The ending is appended to the complete file name, so an archive's log carries .tavr-soundset
    // twice. This keeps it apart from the log of a folder named Bass.
    const fs::path archiveLog = dir / "Bass.tavr-soundset.tavr-soundset-log.txt";
    fs::create_directories(dir / "Blocked.tavr-soundset-log.txt"); // no file can be written there

    // Two traps in one report. The path ends in a slash, and the log must still lie beside the
    // folder, not inside it. The manifest text contains braces, which must come out unchanged and
    // not be taken for a format placeholder.
    const VerifyReport pads{(dir / "Pads").string() + "/", {}, {"preset '{x}' (verified)"}};
    const VerifyReport leads{dir / "Leads", {"'a' file not recognized"}, {}};
    const VerifyReport bass{dir / "Bass.tavr-soundset", {}, {}};
    const VerifyReport blocked{dir / "Blocked", {"'b' file not recognized"}, {}};
    // Uses the same formatter as the job, so this test is about where each text ends up, not about
    // its wording.
    const auto expectedText = [](const VerifyReport& r) {
        std::ostringstream s;
        formatVerifyReport(r, s);
        return s.str();
    };
    struct Case {
        std::int32_t verifyOnly;
        std::vector<std::string> opened;
    };
    // With verifyOnly 0 just the log with a problem is opened, which is Leads. With 1 the logs of
    // Pads and Bass are opened too. Blocked is expected in neither list although it has a problem,
    // since its log file could not be written.
    for (const Case& c : {Case{0, {leadsLog.string()}},
                          Case{1, {padsLog.string(), leadsLog.string(), archiveLog.string()}}}) {
        // Created anew for each round, so the launches of the first round are not counted in the
        // second.
        VerifyLaunches launches;
        ktest::LogCapture log;
        VerifyThreadContext context;
        context.verifyOnly = c.verifyOnly;
        context.reports = {pads, leads, bass, blocked};
        // Receives the text of a report whose log file cannot be written. Comparing it with the
        // Blocked report alone also shows that the other three do not end up here.
        std::ostringstream fallback;
        context.writeLog(fallback);
        EXPECT_EQ(ktest::readFile(padsLog), expectedText(pads)) << c.verifyOnly;
        EXPECT_EQ(ktest::readFile(leadsLog), expectedText(leads)) << c.verifyOnly;
        EXPECT_EQ(ktest::readFile(archiveLog), expectedText(bass)) << c.verifyOnly;
        EXPECT_EQ(fallback.str(), expectedText(blocked)) << c.verifyOnly;
        EXPECT_EQ(launches.opened(), c.opened) << c.verifyOnly;
    }
}

TEST(AM_VerifyJob, APassedVerificationIsPackedOnTheSameThread) {
    const VerifyDefinitionsScope definitions;
    ktest::TempDir dir;
    const fs::path folder = dir / "Pads";
    // The .DS_Store file does not make the verification fail, and the archive contents below show
    // that it is not packed either.
    writeVerifyFolder(
        folder, verifyConfig("[\"Korvane\"]"),
        {{"Presets/Korvane/Bank/Pad.vkp", verifyPreset("Korvane")}, {"Presets/Korvane/Bank/.DS_Store", "x"}});
    VerifyLaunches launches;
    ktest::LogCapture log;
    const VerifyTaskRun run = runVerifyTask({folder}, 0);
    const fs::path archive = dir / "Pads.tavr-soundset";
    // Folders appear with "/" as their content. The whole map is compared, so an additional entry
    // fails the test just as a missing one does.
    EXPECT_EQ(ktest::archiveContents(archive),
              (std::map<std::string, std::string>{{"Presets", "/"},
                                                  {"Presets/Korvane", "/"},
                                                  {"Presets/Korvane/Bank", "/"},
                                                  {"Presets/Korvane/Bank/Pad.vkp", verifyPreset("Korvane")},
                                                  {"config.json", verifyConfig("[\"Korvane\"]")}}));
    EXPECT_TRUE(run.progress->isFinished());
    const auto texts = run.progress->texts();
    ASSERT_FALSE(texts.empty());
    // The first text carries the verify thread's name and the last one the pack thread's, which
    // shows the thread taking a new name when it moves on to packing.
    EXPECT_EQ(texts.front(),
              std::make_pair(std::string(kVerifyThreadName), fmt::format("verifying '{}'", folder.string())));
    EXPECT_EQ(texts.back(),
              std::make_pair(std::string(kPackThreadName), std::string("soundset 'Pads' packed")));
    // finish wrote the passed report beside the folder and left it closed.
    EXPECT_TRUE(ktest::readFile(dir / "Pads.tavr-soundset-log.txt").starts_with("verify for path"));
    EXPECT_TRUE(launches.calls.empty());
}

TEST(AM_VerifyJob, TheJobRunsUntilThePackHasAskedItsQuestion) {
    const VerifyDefinitionsScope definitions;
    ktest::TempDir dir;
    const fs::path folder = dir / "Pads";
    writeVerifyFolder(folder, verifyConfig("[\"Korvane\"]"),
                      {{"Presets/Korvane/Bank/Pad.vkp", verifyPreset("Korvane")}});
    const fs::path archive = dir / "Pads.tavr-soundset";
    // The existing file is what makes the pack ask. Its content is plain text, so any archive
    // written over it would show in the comparison below.
    ktest::writeFile(archive, "old archive");
    ktest::ScriptedDialogs dialogs;
    // The answer is queued before the job starts, because the question comes up while
    // runVerifyTask is still polling.
    dialogs.labels.push_back(std::string("Skip"));
    ktest::LogCapture log;
    VerifyLaunches launches;
    const VerifyTaskRun run = runVerifyTask({folder}, 0);
    // Exactly one question is expected, and this check is fatal because the first box is read
    // next.
    ASSERT_EQ(dialogs.optionBoxes.size(), 1u);
    EXPECT_EQ(dialogs.optionBoxes[0].caption,
              fmt::format("'{}' already exist in the location.", archive.string()));
    EXPECT_EQ(ktest::readFile(archive), "old archive");
    // The last text comes from the pack, after the answer. A job that counted as complete while
    // the question was still open would end on an earlier text.
    EXPECT_EQ(run.progress->texts().back().second, "packing 'Pads' aborted");
    EXPECT_TRUE(run.progress->isFinished());
}

TEST(AM_VerifyJob, AFailedOrVerifyOnlyJobPacksNothing) {
    const VerifyDefinitionsScope definitions;
    struct Case {
        const char* name;
        std::string preset;
        std::int32_t verifyOnly;
    };
    // The cases separate the two reasons for not packing: a failed verification when packing was
    // requested, a passed one with verifyOnly set, and both together.
    for (const Case& c :
         {Case{"failed", verifyPreset("Quaxel"), 0}, Case{"verify only", verifyPreset("Korvane"), 1},
          Case{"verify only, failed", verifyPreset("Quaxel"), 1}}) {
        ktest::TempDir dir;
        const fs::path folder = dir / "Pads";
        writeVerifyFolder(folder, verifyConfig("[\"Korvane\"]"),
                          {{"Presets/Korvane/Bank/Pad.vkp", c.preset}});
        ktest::ScriptedDialogs dialogs; // a question would be answered "Skip"
        VerifyLaunches launches;
        ktest::LogCapture log;
        const VerifyTaskRun run = runVerifyTask({folder}, c.verifyOnly);
        // symlink_status does not follow links, so even a dangling link under the archive's name
        // would count as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Pads.tavr-soundset"))) << c.name;
        // The pack's temporary file is checked as well, so a pack that was started and then given
        // up would be noticed.
        EXPECT_FALSE(fs::exists(packTemporaryPath(dir / "Pads.tavr-soundset"))) << c.name;
        EXPECT_TRUE(dialogs.optionBoxes.empty()) << c.name;
        EXPECT_TRUE(run.progress->isFinished()) << c.name;
        // No text may carry the pack thread's name, which shows that the job did not get as far as
        // packing.
        for (const auto& [thread, text] : run.progress->texts())
            EXPECT_EQ(thread, kVerifyThreadName) << c.name << text;
        // The log is opened in all three cases, though for different reasons: because of the
        // problem found in the first, and because of verifyOnly in the second, where there is
        // none.
        EXPECT_EQ(launches.opened(),
                  (std::vector<std::string>{(dir / "Pads.tavr-soundset-log.txt").string()}))
            << c.name;
    }
}
