// The engine root's state operations: the state text in and out, preset files by kind, the
// preset name and folder, the start-up loading, the MIDI assignment and bank cache files, and the
// MIDI program list built from the "MIDI Programs" folder.
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_InstanceRecs.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_DataFolder.h"
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "foundation/AM_PreferencesAudio.h"
#include "params/AM_ParaMan.h"
#include "params/CustomParamTable.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_HostStateCheck.h"
#include "presetfile/AM_ParaManPresetText.h"
#include "presetfile/NKS_ChunkProperties.h"
#include "presetfile/NKS_Data.h"
#include "presetfile/NKS_File.h"
#include "voices/AM_MidiAssignMap.h"

#include <RIFF.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kFxpHeader = 60; // bytes of a program file's header before its text
constexpr int kMidiProgramsFolder = 24;
constexpr int kPresetsFolder = 1;
constexpr int kSharedDomain = 1;
constexpr int kUserDomain = 0;

// Goes through unsigned char because a plain char of 0x80 or more may be negative and would smear
// its sign bits over the higher bytes. The shifts make the result independent of the machine's
// byte order: bytes 00 00 04 1C give 1052.
std::uint32_t bigEndianWord(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// The opaque chunk of a program file: "CcnK", the size of the rest, "FPCh" (a chunk, not a list of
// values), then the chunk's size at byte 56, each checked against the file.
std::string_view fxpChunk(const char* bytes, std::size_t size) {
    // Has to come first: the comparisons below read as far as byte 59 without checking the length
    // again.
    if (size < static_cast<std::size_t>(kFxpHeader))
        throw std::runtime_error("shorter than a program header");
    if (std::memcmp(bytes, "CcnK", 4) != 0) throw std::runtime_error("no program header (\"CcnK\")");
    if (std::memcmp(bytes + 8, "FPCh", 4) != 0)
        throw std::runtime_error("not a program with a state chunk (\"FPCh\")");
    // The size at byte 4 leaves out the tag and itself, hence the 8. A file of 1060 bytes must say
    // 1052 here and 1000 at byte 56.
    if (bigEndianWord(bytes + 4) != size - 8)
        throw std::runtime_error("its header's size does not match the file");
    if (bigEndianWord(bytes + 56) != size - static_cast<std::size_t>(kFxpHeader))
        throw std::runtime_error("its chunk size does not match the file");
    // The view points into the caller's bytes and copies nothing, so those bytes must outlive it.
    // A file of exactly 60 bytes passes the checks and gives an empty view.
    return {bytes + kFxpHeader, size - static_cast<std::size_t>(kFxpHeader)};
}

// The known preset extensions ("vkp,aupreset,vstpreset,fxp,fxb,nksf,nksfx") come off a name.
std::string withoutKnownExtension(std::string name) {
    static const char* const known[] = {"vkp", "aupreset", "vstpreset", "fxp", "fxb", "nksf", "nksfx"};
    // The last dot decides, and one extension at most comes off: "Bass.v2.fxp" becomes "Bass.v2",
    // and "Bass.v2" stays whole because "v2" is not in the list. The comparison is case-sensitive.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    const std::string extension = name.substr(dot + 1);
    for (const char* k : known)
        if (extension == k) return name.substr(0, dot);
    return name;
}

// Lists the direct children as full paths, files and folders alike, without descending. A missing
// or unreadable folder gives an empty list, since the error_code forms used here report trouble
// instead of throwing.
std::vector<fs::path> listFolder(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    // The order of a listing is the file system's; names in order keep the program numbers stable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A path that does not exist answers false instead of throwing. A symbolic link to a folder counts
// as a folder, because is_directory follows links.
bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

} // namespace

// ---------------------------------------------------------------- the state text

const char* AM_AudioMan::getStateInfo(std::int32_t* length, std::int32_t hostFlag, const char* prefix) {
    // A render in progress is logged and does not stop the call. The returned pointer leads into
    // stateText, which the next getStateInfo or getHostStateInfo overwrites, so a caller must
    // finish with it or copy it first.
    if (block.rendering) AM_printMessage("ALERT getStateInfo INTERRUPTS RENDER");
    if (!parameterInterface) throw std::runtime_error("ParameterInterface was NULL. Cannot get state info.");
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    int produced = 0;
    // The writer's flag is true for a hostFlag of exactly 1; other values count as false.
    const char* text = presetText ? presetText->getStateInfo(&produced, hostFlag == 1, prefix) : nullptr;
    if (!text || produced <= 0) {
        AM_printMessage("ERROR AM_AudioMan::getStateInfo without a preset text writer");
        // A failed write clears the member too, so the caller gets an empty text with length 0 and
        // not the text of an earlier call.
        stateText.clear();
        produced = 0;
    } else {
        stateText.assign(text, static_cast<std::size_t>(produced));
    }
    if (length) *length = produced;
    return stateText.c_str();
}

// Takes the lock before calling getStateInfo, which takes it again; the mutex is recursive for
// such nesting. Holding it across both steps keeps another thread from replacing stateText between
// writing the text and sealing it.
const char* AM_AudioMan::getHostStateInfo(std::int32_t* length, std::int32_t hostFlag, const char* prefix) {
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    std::int32_t produced = 0;
    const char* text = getStateInfo(&produced, hostFlag, prefix);
    if (produced > 0)
        stateText = AM_HostStateCheck::seal(std::string_view(text, static_cast<std::size_t>(produced)));
    // Sealing changes the text's size, so the length is taken from the sealed string. An empty
    // state is left unsealed and reports 0.
    if (length) *length = produced > 0 ? static_cast<std::int32_t>(stateText.size()) : produced;
    return stateText.c_str();
}

// First half of a pair: this call stores a private copy of the state and returns its size, and
// fetchStateInfo then hands the copy out. The phase goes from 0 to 1 here and back to 0 in the
// fetch; a call out of turn is logged but still carried out.
std::int32_t AM_AudioMan::prepareStateInfo(const char* prefix) {
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    if (stateCachePhase != 0) AM_printMessage("stateInfoCachePhase not 0 during prepare");
    if (stateCache) AM_TRACKED_FREE(stateCache);
    // Cleared before getStateInfo runs, because that call can throw. A later fetch or prepare then
    // finds no cache instead of a pointer to freed memory.
    stateCache = nullptr;
    stateCacheLength = 0;
    std::int32_t length = 0;
    const char* text = getStateInfo(&length, 1, prefix);
    // One byte more than the text for the closing zero: 500 bytes take 501. An empty state still
    // gets a one-byte block, so fetchStateInfo can tell it from a cache that was not prepared.
    stateCache = static_cast<char*>(AM_TRACKED_ALLOC(static_cast<std::uint64_t>(length) + 1));
    std::memcpy(stateCache, text, static_cast<std::size_t>(length));
    stateCache[length] = '\0';
    stateCacheLength = length;
    stateCachePhase = 1;
    return length;
}

const char* AM_AudioMan::fetchStateInfo(std::int32_t* length) {
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    if (stateCachePhase != 1) AM_printMessage("stateInfoCachePhase not 1 during fetch");
    // The block stays owned by this object and is not freed here, so the pointer holds until the
    // next prepareStateInfo. A second fetch without a prepare logs the phase and returns the same
    // block again.
    if (stateCache) {
        if (length) *length = stateCacheLength;
        stateCachePhase = 0;
        return stateCache;
    }
    AM_printMessage("stateInfoCache was empty during fetchStateInfo");
    if (length) *length = 0;
    return nullptr;
}

bool AM_AudioMan::setStateInfo(const char* text, std::int32_t length, std::int32_t readerFlag) {
    // Negative lengths must be stopped before the casts to size_t below, where -1 would turn into
    // a huge size. A length of 0 passes and goes on as an empty text.
    if (!text || length < 0) {
        AM_printMessage("ERROR AM_AudioMan::setStateInfo without a text (%d bytes)", length);
        return false;
    }
    // Tested before the copy is made, so an oversized length costs no allocation.
    if (static_cast<std::size_t>(length) > AM_HostStateCheck::kMaxStateBytes) {
        AM_printMessage(
            "ERROR AM_AudioMan::setStateInfo refused %d bytes: larger than any state this product writes",
            length);
        return false;
    }
    // The reader changes the text it reads: it gets the one copy.
    std::string copy(text, static_cast<std::size_t>(length));
    return setStateInfoInPlace(copy, readerFlag);
}

bool AM_AudioMan::setStateInfoInPlace(std::string& text, std::int32_t readerFlag) {
    // Repeats the limit of setStateInfo for callers that hand over their own string and come here
    // directly.
    if (text.size() > AM_HostStateCheck::kMaxStateBytes) {
        AM_printMessage(
            "ERROR AM_AudioMan::setStateInfo refused %d bytes: larger than any state this product writes",
            static_cast<int>(text.size()));
        return false;
    }
    // Called before waiting for the lock and again once it is held: a load that had the lock in
    // the meantime has called endLoad on the same fade.
    getPresetFade().beginLoad();
    // The test stands before the lock because a load on another thread has cleared the flag by the
    // time the lock is free. It only logs; the waiting is done by the mutex.
    if (stateLoading.load()) AM_printMessage("ALERT: setStateInfo interrupts setStateInfo");
    // A second host thread waits here: one reader at a time on the manager.
    std::lock_guard<std::recursive_mutex> guard(stateMutex);
    getPresetFade().beginLoad();
    stateLoading.store(true);
    block.stateLoading = true;
    if (block.rendering) AM_printMessage("ALERT PRESET INTERRUPTS RENDER");
    // A host state's seal was checked by the adapter; the reader gets the text before it, ended
    // by the string's own zero (a shorter size keeps the buffer).
    text.resize(AM_HostStateCheck::withoutSeal(text).size());
    // Without a parameterInterface this is false and the code still runs on, so the flags are
    // cleared and the fade is ended just as after a load that worked.
    const bool applied =
        parameterInterface && parameterInterface->setStateInfoInPlace(text.data(), text.size(), readerFlag);
    if (!parameterInterface) AM_printMessage("ERROR AM_AudioMan::setStateInfo before engage");
    block.stateLoading = false;
    stateLoading.store(false);
    getPresetFade().endLoad();
    return applied;
}

// ---------------------------------------------------------------- presets

bool AM_AudioMan::loadPreset(const fs::path& path) {
    // The finished text is passed through "%s", so a percent sign in a file name is not taken for
    // a format code.
    AM_printMessage("%s", fmt::format("void AM_AudioMan::loadPreset({})", path.string()).c_str());
    // What goes wrong in here is thrown, by this code or by the helpers, and ends as one log line
    // and a false result. Callers learn that the load failed, while the reason is in the log.
    try {
        const std::string extension = path.extension().string();
        // Looked at before anything is read: an NKS container holds no more than the state.
        std::error_code sizeError;
        const std::uintmax_t fileBytes = fs::file_size(path, sizeError);
        // The header's 60 bytes are added so that a program file holding a state of the largest
        // permitted size still gets in. If the size cannot be read, the test is skipped and
        // opening the file settles the matter.
        if (!sizeError && fileBytes > AM_HostStateCheck::kMaxStateBytes + kFxpHeader)
            throw std::runtime_error(
                fmt::format("the file has {} bytes, more than any preset this product writes ({})", fileBytes,
                            AM_HostStateCheck::kMaxStateBytes));
        if (extension == ".nksf" || extension == ".nksfx") {
            RIFF::File riff(path.string());
            NKS_Data data;
            data.pluginInfo().setIntValue(&PluginInfoChunkProperty::kVstMagic, pluginId);
            // The reader holds pointers to riff and data, so both are declared before it and are
            // destroyed after it.
            NKS_File nks(&riff, &data); // "Not a NKS file" for another form
            nks.read();
            const std::size_t size = data.getPresetDataLength();
            // The upper bound is the largest signed 32-bit number, since setStateInfo takes its
            // length as one; a larger size would turn negative in the cast.
            if (!data.getPresetData() || size == 0 || size > 0x7fffffff)
                throw std::runtime_error("no preset data");
            return setStateInfo(reinterpret_cast<const char*>(data.getPresetData()),
                                static_cast<std::int32_t>(size), 0);
        }
        // The state below is a view into this mapping, so it has to stay open until setStateInfo
        // returns. That call copies the text before the reader changes it, which leaves the mapped
        // bytes as they are.
        const AM_FileView::View view = AM_FileView::open(path);
        if (!view || !view->data()) throw std::runtime_error("the file could not be read");
        const auto* bytes = reinterpret_cast<const char*>(view->data());
        const std::uint64_t size = view->size();
        std::string_view state;
        if (extension == ".vkp") {
            // A .vkp file is state text from its first byte, whereas an .fxp file carries the text
            // behind its header.
            state = std::string_view(bytes, static_cast<std::size_t>(size));
        } else if (extension == ".fxp") {
            state = fxpChunk(bytes, static_cast<std::size_t>(size)); // throws what is wrong with it
        } else {
            return false; // another kind of file: mapped and left alone
        }
        std::string why;
        // Checked before setStateInfo, so a foreign file is turned down while the engine still has
        // its current state. The reason left in why goes into the log line.
        if (!AM_HostStateCheck::isOwnState(state, getProductName(), &why))
            throw std::runtime_error("not a state of this product: " + why);
        return setStateInfo(state.data(), static_cast<std::int32_t>(state.size()), 0);
    } catch (const std::exception& e) {
        AM_printMessage(
            "%s", fmt::format("ERROR: Could not load preset at '{}' - {}", path.string(), e.what()).c_str());
    } catch (...) {
        // Takes exceptions that do not derive from std::exception, so that they do not leave this
        // method either.
        AM_printMessage(
            "%s",
            fmt::format("ERROR: Could not load preset at '{}' - {}", path.string(), "unknown error").c_str());
    }
    return false;
}

// Reads the name from the PFile parameter. If that parameter is not found, the buffer is left
// untouched, so a caller should give it a starting value.
void AM_AudioMan::getPresetName(char* buffer, std::int32_t length) {
    if (!buffer || length < 1) return;
    const ParameterInfo* info = findParameter("PCore", "PFile");
    if (!info) return;
    const auto* stored =
        static_cast<const char*>(getParameterValueComplex(static_cast<std::int32_t>(info->ParamID), false));
    std::string name =
        withoutKnownExtension(stored ? std::string(stored, strnlen(stored, 256)) : std::string());
    // Leaves room for the closing zero and caps the name at 255 characters: a buffer of 32 takes
    // 31.
    const std::size_t limit = static_cast<std::size_t>(std::min(length, 256)) - 1;
    if (name.size() > limit) name.resize(limit);
    // Names that are empty or look like a bare dot entry are replaced: ".", ".a" and "..x" become
    // "initialize", while ".ab" is kept. A stored ".vkp" ends up here as well, because nothing is
    // left once its extension is gone.
    if (name.empty() || (name[0] == '.' && (name.size() < 3 || name[1] == '.'))) name = "initialize";
    std::snprintf(buffer, static_cast<std::size_t>(length), "%s", name.c_str());
}

void AM_AudioMan::setPresetName(const char* text) {
    const ParameterInfo* info = findParameter("PCore", "PFile");
    if (!info || !text) return;
    std::string name = withoutKnownExtension(std::string(text, strnlen(text, 255)));
    // The parameter's maxValue is its capacity in bytes with the closing zero included: 64 allows
    // 63 characters. A capacity of 0 has to leave first, since subtracting 1 from it would wrap
    // round to a huge number.
    const std::size_t capacity = static_cast<std::size_t>(info->maxValue);
    if (capacity == 0) return;
    if (name.size() > capacity - 1) name.resize(capacity - 1);
    setParameterValueComplex(static_cast<std::int32_t>(info->ParamID), name.c_str(),
                             static_cast<std::int32_t>(name.size() + 1));
}

void AM_AudioMan::getPresetFolder(char* buffer, std::int32_t length) {
    if (!buffer || length < 1) return;
    const ParameterInfo* info = findParameter("PCore", "PFold");
    if (!info) return;
    const auto* stored =
        static_cast<const char*>(getParameterValueComplex(static_cast<std::int32_t>(info->ParamID), false));
    const std::size_t limit = static_cast<std::size_t>(length) - 1;
    // Bounded by the buffer as well as by 256, so the copy and its closing zero fit. A length of 1
    // leaves room for the zero alone, and a missing value gives an empty text.
    const std::size_t n = stored ? strnlen(stored, std::min<std::size_t>(limit, 256)) : 0;
    if (n) std::memcpy(buffer, stored, n);
    buffer[n] = '\0';
}

// ---------------------------------------------------------------- start-up loading

namespace {

// The MIDI programs, the public parameter table and the MIDI assignment file, shared by every
// instance of the record. Caller holds the records' lock.
void buildSharedLists_NoLock(AM_AudioMan& engine, AM_InstanceRec& rec) {
    // loadPreferences tests this flag under the records' lock, so later instances of the record
    // take over the lists and do not build them again.
    rec.listsBuilt = true;
    engine.createMidiPrograms();
    const ProcessDescription& description = engine.getPluginInfo();
    if (!rec.customParamTable) {
        auto table = std::make_shared<CustomParamTable>();
        table->build(engine);
        table->createCrossReference(engine, description);
        // Stored after both building steps, so the record does not get a half-built table.
        rec.customParamTable = table;
    }
    const auto path = MidiAssignMap::getFilePath(description.maker.c_str(), description.component.c_str(),
                                                 description.product.c_str());
    AM_printMessage("getMidiAssignPath(): '%s'", path ? path->string().c_str() : "");
    std::error_code ec;
    // A missing assignment file is no error: the map simply stays as it is.
    if (path && fs::exists(*path, ec)) {
        if (MidiAssignMap* map = engine.getMidiAssignMap()) MidiAssignMap::readFile(*path, *map, &engine);
    }
}

} // namespace

void AM_AudioMan::loadPreferences() {
    // This product name gets no start-up loading, and saveMidiAssignments writes no files for it.
    if (description.product == "AM_Plugin") return;
    AM_printMessage("loadPreferences() - %s", description.product.c_str());
    AM_InstanceRec* rec = getInstanceRec();
    // The shared lists are built by the first instance to engage; another that engages meanwhile
    // waits for them, and holds the table so that the last instance's leaving cannot free it here.
    std::shared_ptr<const CustomParamTable> customTable;
    if (rec) {
        // The lock covers building the lists and taking the table. It is released before the
        // preferences and the default preset are loaded, so other instances do not wait for those.
        std::lock_guard<std::mutex> guard(AM_InstanceRecs::lock());
        if (!rec->listsBuilt) buildSharedLists_NoLock(*this, *rec);
        customTable = rec->customParamTable;
    }
    // The shared map exists from here on: the audio thread never creates it.
    getMidiAssignMap();
    if (AM_PreferencesAudio* prefs = getSharedPreferences()) {
        for (std::int32_t i = 0; i < prefs->getItemCount(); ++i) {
            const AudioPrefEnum* item = prefs->getItem(i);
            setPreference(item->getKey(), item->getName());
        }
    }
    if (customTable) {
        if (paraMan) paraMan->getInternalIDFromPublished(*customTable);
    } else {
        AM_printMessage("NO CParamTable in INSTANCE REC");
    }
    // Runs before the default preset is loaded, so it cannot overwrite what default.vkp sets.
    initState();
    if (const auto presets =
            AM_findProductDirectory(kPresetsFolder, kSharedDomain, &description, kAM_CreateFolder)) {
        const fs::path preset = *presets / "default.vkp";
        std::error_code ec;
        if (fs::exists(preset, ec) && paraMan) {
            // The option applies to this one load. loadPreset turns a bad file into a false result
            // and does not throw, so the line that sets the option back to 0 is reached then too.
            paraMan->setReaderOption(1);
            loadPreset(preset);
            paraMan->setReaderOption(0);
        }
    }
    // Comes after the default preset, so a GFile value brought in by that load is replaced.
    if (const ParameterInfo* gui = paraMan ? findParameter("PCore", "GFile") : nullptr)
        setParameterValueComplex(static_cast<std::int32_t>(gui->ParamID), "", 1);
}

// ---------------------------------------------------------------- MIDI assignment and bank cache files

void AM_AudioMan::saveMidiAssignments() {
    if (description.product == "AM_Plugin") return;
    if (AM_PreferencesAudio* prefs = getSharedPreferences()) {
        const auto path = MidiAssignMap::getFilePath(description.maker.c_str(), description.component.c_str(),
                                                     description.product.c_str());
        if (path) MidiAssignMap::writeFile(*path, MidiAssignMap::obtain(*prefs), this);
        // Sent even when no file path was found, so the update does not depend on the file being
        // written.
        prefs->sendUpdateMessage(interCom);
    }
    const auto folder =
        AM_findProductDirectory(kMidiProgramsFolder, kSharedDomain, &description, kAM_CreateFolder);
    if (!folder) return;
    const fs::path file = *folder / "Midi.Bank.Cache.txt";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        AM_printMessage("Can't open midiBankCacheFile for writing");
        return;
    }
    AM_printMessage("WRITING midiBankCache");
    std::string text = "// Cache file that speeds up loading of MIDI Banks\n\n\n#Banks: up to date\n";
    if (const AM_InstanceRec* rec = getInstanceRec()) {
        int bank = 0;
        // createMidiPrograms puts plain files into this list too, hence the folder test; they use
        // up no number. Folders Bass with 12 entries and Leads with 40 give "Bank 0: Bass (12)"
        // and "Bank 1: Leads (40)". The count takes in whatever lies in the folder, not just
        // presets.
        for (const std::string& entry : rec->midiBankFolders) {
            if (!isFolder(entry)) continue;
            text += fmt::format("Bank {}: {} ({})\n", bank++, fs::path(entry).filename().string(),
                                listFolder(entry).size());
        }
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// ---------------------------------------------------------------- MIDI programs

void AM_AudioMan::createMidiPrograms() {
    AM_printMessage("void AM_AudioMan::createMidiPrograms()");
    std::int32_t length = 0;
    const std::string saved(getStateInfo(&length, 0, nullptr), static_cast<std::size_t>(length));
    if (AM_InstanceRec* rec = getInstanceRec()) {
        std::vector<AM_MidiProgram> programs;
        if (const auto folder =
                AM_findProductDirectory(kMidiProgramsFolder, kSharedDomain, &description, kAM_CreateFolder)) {
            const std::vector<fs::path> listing = listFolder(*folder);
            rec->midiBankFolders.clear();
            for (const fs::path& entry : listing)
                rec->midiBankFolders.push_back(entry.string());
            // A single plain file does not count as a program folder, so the list then comes from
            // addFactoryPrograms. One folder, or two entries of whatever kind, is enough.
            if (!listing.empty() && (listing.size() > 1 || isFolder(listing.front()))) {
                // Loose presets make up bank 0 and the folders follow from 1 in name order: with
                // A.vkp, Bass and Leads, Bass is bank 1 and Leads bank 2. A folder without presets
                // still takes its number.
                createMidiBank(listing, 0, programs);
                std::int32_t bank = 1;
                for (const fs::path& entry : listing)
                    if (isFolder(entry)) createMidiBank(listFolder(entry), bank++, programs);
            }
        }
        if (programs.empty()) addFactoryPrograms(programs);
        // The list is built aside and moved in whole. Pointers that findMidiProgram gave out
        // earlier point into the old list and must not be used after this.
        rec->midiPrograms = std::move(programs);
    }
    if (!saved.empty()) setStateInfo(saved.data(), static_cast<std::int32_t>(saved.size()), 0);
}

// Without programs of the user's own, the shipped presets and then the user's presets are the
// programs, so a host's program list and program changes reach both. Listing only: each file loads
// when chosen.
void AM_AudioMan::addFactoryPrograms(std::vector<AM_MidiProgram>& programs) {
    std::vector<fs::path> files;
    std::size_t factoryCount = 0;
    // The shared folder goes first, so adding user presets does not shift the numbers of the
    // shipped ones.
    for (const int domain : {kSharedDomain, kUserDomain}) {
        const auto presets =
            AM_findProductDirectory(kPresetsFolder, domain, &description, kAM_FolderMustExist);
        if (!presets) continue;
        std::vector<fs::path> pending{*presets};
        while (!pending.empty()) {
            const fs::path folder = pending.back();
            pending.pop_back();
            // Subfolders are gathered apart and pushed in reverse, because the stack is read from
            // its end. A and B go on as B, A, so A and all that lies below it is listed before B.
            // A folder's own files come ahead of those in its subfolders.
            std::vector<fs::path> folders;
            for (const fs::path& entry : listFolder(folder)) {
                if (isFolder(entry)) {
                    // Left out at whatever depth it appears.
                    if (entry.filename() != "MIDI Programs") folders.push_back(entry);
                    continue;
                }
                const std::string extension = entry.extension().string();
                if (extension == ".vkp" || extension == ".fxp") files.push_back(entry);
            }
            // Depth first, folders in name order.
            pending.insert(pending.end(), folders.rbegin(), folders.rend());
        }
        // Taken between the two passes, so the files added after it are the user's. It stays 0
        // when the shared folder is missing.
        if (domain == kSharedDomain) factoryCount = files.size();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        AM_MidiProgram record;
        record.path = files[i].string();
        // Cuts the flat list into banks of 128, the number of programs a MIDI program change can
        // address: file 130 becomes bank 1, program 2.
        record.bank = static_cast<std::int32_t>(i / 128);
        record.program = static_cast<std::int32_t>(i % 128);
        // The preset's own name, as the browser shows it, so both name the same sound.
        record.name = withoutKnownExtension(files[i].filename().string()).substr(0, 63);
        programs.push_back(std::move(record));
    }
    AM_printMessage("%d factory programs, %d of the user's", static_cast<int>(factoryCount),
                    static_cast<int>(files.size() - factoryCount));
}

void AM_AudioMan::applyProgramFile(const AM_MidiProgram& program) {
    const fs::path file(program.path);
    // A file that fails to load leaves the displayed folder and name alone. They are written after
    // the load so that values carried by the preset itself do not replace them.
    if (!loadPreset(file)) return;
    setProgramFolder(file.parent_path().string());
    setPresetName(file.filename().string().c_str());
}

void AM_AudioMan::setProgramFolder(const std::string& folder) {
    for (const char* name : {"PFold", "DFold"}) {
        if (const ParameterInfo* info = findParameter("PCore", name)) {
            // Each parameter cuts the folder to its own capacity, closing zero included: a
            // maxValue of 256 keeps 255 characters. The max with 1 keeps a capacity of 0 from
            // giving a negative length; the text is then empty.
            std::string text = folder.substr(0, std::max(1, static_cast<int>(info->maxValue)) - 1);
            setParameterValueComplex(static_cast<std::int32_t>(info->ParamID), text.c_str(),
                                     static_cast<std::int32_t>(text.size() + 1));
        }
    }
}

std::int32_t AM_AudioMan::getMidiProgramCount() const {
    const AM_InstanceRec* rec = AM_InstanceRecs::find(getPluginId());
    if (!rec) return 0;
    // Counts within the current bank, not the whole list: with 130 factory programs, bank 0
    // answers 128 and bank 1 answers 2.
    const std::int32_t bank = getMidiBank();
    return static_cast<std::int32_t>(
        std::count_if(rec->midiPrograms.begin(), rec->midiPrograms.end(),
                      [bank](const AM_MidiProgram& p) { return p.bank == bank; }));
}

// Looks the program up by its number within the current bank and returns null when there is none.
// The result points into the record's own list, so it must not be kept across a rebuild by
// createMidiPrograms.
const AM_MidiProgram* AM_AudioMan::findMidiProgram(std::int32_t program) const {
    const AM_InstanceRec* rec = AM_InstanceRecs::find(getPluginId());
    if (!rec) return nullptr;
    const std::int32_t bank = getMidiBank();
    for (const AM_MidiProgram& p : rec->midiPrograms)
        if (p.bank == bank && p.program == program) return &p;
    return nullptr;
}

// Works through the live engine: each preset goes through loadPreset, and its folder and name are
// set before the binary state is taken, so that the stored bytes include them. The engine's
// current sound changes on the way.
void AM_AudioMan::createMidiBank(const std::vector<fs::path>& files, std::int32_t bank,
                                 std::vector<AM_MidiProgram>& programs) {
    AM_printMessage("void AM_AudioMan::createMidiBank()");
    std::int32_t program = 0;
    for (const fs::path& file : files) {
        const std::string extension = file.extension().string();
        // Skipped before the number is used, so folders and other files leave no gaps in the
        // program numbers.
        if (isFolder(file) || (extension != ".vkp" && extension != ".fxp")) continue;
        loadPreset(file);
        setProgramFolder(file.parent_path().string());
        // Puts bank and program in front of the file name: the fifth preset of bank 1 becomes "1:4
        // Bass.fxp", and setPresetName then drops the extension.
        const std::string name = fmt::format("{}:{} {}", bank, program, file.filename().string());
        setPresetName(name.c_str());
        std::int32_t size = 0;
        const std::uint8_t* state = paraMan ? paraMan->getBinaryParameterState(size) : nullptr;
        if (state && size > 0) {
            AM_MidiProgram record;
            record.path = file.string();
            record.name = withoutKnownExtension(name).substr(0, 63);
            record.bank = bank;
            record.program = program;
            // Copied into the record because the next round asks paraMan for its state again.
            record.state.assign(state, state + size);
            programs.push_back(std::move(record));
        }
        // Advances even when no state was obtained, so a preset without a record leaves its number
        // empty and the ones after it keep theirs.
        ++program;
    }
}
