// The preset text on the real parameter manager: the writer's and reader's view of the manager's
// parameters, modules, value names, locks and meta texts, plugged into the manager's state calls.
#include "presetfile/AM_ParaManPresetText.h"

#include "foundation/AM_Log.h"
#include "params/AM_RelaxedAccess.h"

#include <algorithm>
#include <cstring>

namespace {

// The manager keeps its meta texts as author, description, usage, categories, features,
// character, bank; the preset text orders them bank first.
int metaSlot(AM_MetaField field) {
    // Fields other than Bank move down by one: value 1 goes to slot 0, value 6 to slot 5. Bank is
    // mapped apart because it leads one order and closes the other.
    return field == AM_MetaField::Bank ? 6 : static_cast<int>(field) - 1;
}

// setMetaText indexes this by the field's own value, so the order has to follow AM_MetaField and
// not the manager's slots.
constexpr const char* kMetaParameters[] = {"MetaB", "MetaA", "MetaD", "MetaH", "MetaCat", "MetaF", "MetaCha"};

// Exact comparison with a short name, or with any of its alternatives (zero-separated, ended by
// an empty one) when the field holds several.
bool namesMatch(const char* field, std::size_t size, bool alternatives, std::string_view name) {
    // With alternatives, "ENV1", zero, "ENV2", zero, zero is walked from at = 0 to at = 5, where
    // "ENV2" matches; for another name, at = 10 finds an empty entry and the search ends. The do
    // loop tests the first name even when alternatives is false.
    std::size_t at = 0;
    do {
        // The length is bounded by what is left of the field, so a name that fills it without a
        // closing zero is still read inside it. The next at may then lie past size, which the loop
        // condition catches before another read.
        const std::size_t len = strnlen(field + at, size - at);
        if (len == 0 && at > 0) return false;
        if (std::string_view(field + at, len) == name) return true;
        at += len + 1;
    } while (alternatives && at < size);
    return false;
}

} // namespace

// The manager learns of the handler in the body, when the members are already built, so a call
// from it finds a complete object.
AM_ParaManPresetText::AM_ParaManPresetText(AM_ParaMan& manager) : manager_(manager), writer_(*this) {
    manager_.setPresetTextHandler(this);
}

// The destructor calls the manager, which therefore has to outlive this object.
AM_ParaManPresetText::~AM_ParaManPresetText() {
    manager_.setPresetTextHandler(nullptr);
}

// Compares addresses: a handler serves the one manager it was built on, and a call for another is
// logged and refused before any state is touched.
bool AM_ParaManPresetText::owns(const AM_ParaMan& manager, const char* call) const {
    if (&manager == &manager_) return true;
    AM_printMessage("ERROR %s: preset text handler of another parameter manager", call);
    return false;
}

// createSetting runs the same writer, so it too counts as the next call that ends the life of the
// returned buffer.
const char* AM_ParaManPresetText::getStateInfo(int* length, bool projectSave, const char* prefix) {
    return writer_.getStateInfo(length, projectSave, prefix);
}

void AM_ParaManPresetText::setModulePresetMark(std::int32_t moduleIndex, bool on) {
    if (moduleIndex < 0 || moduleIndex > 0xFFFF) return;
    // The list grows on demand and the gap is filled with 0: marking module 5 in an empty list
    // makes six entries, five of them unmarked. The bound above keeps a stray index from growing
    // it beyond 65536 bytes.
    if (static_cast<std::size_t>(moduleIndex) >= marks_.size())
        marks_.resize(static_cast<std::size_t>(moduleIndex) + 1, 0);
    marks_[static_cast<std::size_t>(moduleIndex)] = on ? 1 : 0;
}

// ---------------------------------------------------------------- AM_PresetTextHandler

bool AM_ParaManPresetText::createSetting(AM_ParaMan& manager, std::string& out) {
    if (!owns(manager, "createSetting")) return false;
    int length = 0;
    const char* state = writer_.getStateInfo(&length, false, nullptr);
    // The text is appended, so what out already holds stays in front of it; on failure out is left
    // as it was.
    if (!state || length <= 0) return false;
    out.append(state, static_cast<std::size_t>(length));
    return true;
}

bool AM_ParaManPresetText::setStateInfo(AM_ParaMan& manager, char* text, std::size_t length,
                                        std::int32_t mode) {
    if (!owns(manager, "setStateInfo")) return false;
    if (!text) {
        AM_printMessage("%s", "ERROR setStateInfo without a text");
        return false;
    }
    // The mode constants are taken as one unbroken range from kPresetLoad to kModulePreset; a new
    // mode outside it would be refused here.
    if (mode < AM_PresetReader::kPresetLoad || mode > AM_PresetReader::kModulePreset) {
        AM_printMessage("ERROR setStateInfo with unknown mode %d", mode);
        return false;
    }
    // The reader lives for this one call while buffers_ stays with the object between loads. The
    // true below says that the reader ran, not what it found in the text.
    AM_PresetReader(*this, buffers_).setStateInfo(text, length, mode);
    return true;
}

// ---------------------------------------------------------------- identity and parameters

const char* AM_ParaManPresetText::productName() const {
    // Without an engine or a name the answer is an empty text, so callers need no null test;
    // productRecord, in contrast, answers null.
    const AM_ParaManEngine* engine = manager_.getEngine();
    const char* name = engine ? const_cast<AM_ParaManEngine*>(engine)->getProductName() : nullptr;
    return name ? name : "";
}

const AM_ProductNames* AM_ParaManPresetText::productRecord() const {
    AM_ParaManEngine* engine = const_cast<AM_ParaManEngine*>(manager_.getEngine());
    return engine ? engine->getProductRecord() : nullptr;
}

std::uint32_t AM_ParaManPresetText::pluginVersion() const {
    AM_ParaManEngine* engine = const_cast<AM_ParaManEngine*>(manager_.getEngine());
    return engine ? engine->getPluginVersion() : 0;
}

// The engine's version number is the manager's program number (message 98 when it changes).
std::uint32_t AM_ParaManPresetText::engineVersion() const {
    return static_cast<std::uint32_t>(manager_.getProgram());
}

void AM_ParaManPresetText::setEngineVersion(std::uint32_t version) {
    // The number is signed in the manager. A version above 0x7FFFFFFF goes in as a negative
    // number, and the cast in engineVersion turns it back.
    manager_.setProgram(static_cast<std::int32_t>(version), false);
}

int AM_ParaManPresetText::parameterCount() const {
    return manager_.getParameterCount();
}

ParameterInfo* AM_ParaManPresetText::parameter(int index) {
    return manager_.getInfoForEdit(index);
}

float AM_ParaManPresetText::parameterValue(int index) const {
    return manager_.getParameterValue(index, false);
}

void AM_ParaManPresetText::setParameterValue(int index, float value) {
    // Splits by kind: an unknown index is dropped, a meter is stored straight into its variable, a
    // complex value is left alone, and the rest goes through setParam.
    const ParameterInfo* info = manager_.getInfo(index);
    if (!info) return;
    if (info->kind() == AM_ParamKind::kMeter) {
        // The manager refuses to set meters; the reader only writes its own flag "outDtd" this way.
        if (void* variable = manager_.getValuePointer(index)) AM_Relaxed::storeFloat(variable, value);
        return;
    }
    // A complex value is a block of bytes, not one float; it comes in through setComplexData.
    if (info->kind() == AM_ParamKind::kComplex) return;
    manager_.setParam(index, value, 0.0f, true);
}

int AM_ParaManPresetText::parameterValueNames(int index, const AM_NameSlot** names) const {
    const AM_NameSlot* list = nullptr;
    const int count = manager_.getValueNames(index, list);
    *names = count > 0 ? list : nullptr;
    // Count and list agree: a count of zero or less gives a null list, and a null list gives a
    // count of 0, so a caller can loop up to the result. names itself is written unconditionally
    // and must not be null.
    return count > 0 && list ? count : 0;
}

void* AM_ParaManPresetText::complexData(int index) {
    const ParameterInfo* info = manager_.getInfo(index);
    if (!info || info->kind() != AM_ParamKind::kComplex) return nullptr;
    AM_AudioObject* m = module(info->moduleIndex);
    // index counts through the manager's whole table, while the module is asked with the record's
    // own parameterIndex; the two must not be swapped.
    return m ? m->getParameterPointer(info->parameterIndex) : nullptr;
}

bool AM_ParaManPresetText::setComplexData(int index, const void* data, std::size_t size) {
    const ParameterInfo* info = manager_.getInfo(index);
    if (!info || info->kind() != AM_ParamKind::kComplex || !data) return false;
    // For complex parameters maxValue holds the storage size in bytes: 64.0 gives 64, while
    // anything below 1 gives 0 and is refused.
    const std::size_t capacity = info->maxValue >= 1.0f ? static_cast<std::size_t>(info->maxValue) : 0;
    if (capacity == 0) return false;
    const bool text = AM_ParamKind::isText(info->type);
    if (text) {
        // Zero bytes stand for the empty text; a text must end inside its storage.
        if (size == 0) {
            data = "";
            size = 1;
        }
        const std::size_t n = std::min(size, capacity);
        // The closing zero must lie within the first n bytes. With a capacity of 8, seven letters
        // and a zero pass, eight letters and a zero are refused. A caller must count the zero in
        // size, or even a short text is turned down.
        if (strnlen(static_cast<const char*>(data), n) >= n) {
            AM_printMessage("ALERT! text of %d bytes does not fit %s (%d)", static_cast<int>(size),
                            info->longName, static_cast<int>(capacity));
            return false;
        }
        manager_.setParameterValueComplex(index, data, static_cast<std::int32_t>(n));
        return true;
    }
    // The clamp to 0x7fffffff below keeps a huge size from turning negative in the cast.
    if (size > capacity) {
        // Logged as too big by the manager, which keeps the current data.
        manager_.setParameterValueComplex(index, data,
                                          static_cast<std::int32_t>(std::min<std::size_t>(size, 0x7fffffff)));
        return false;
    }
    // A shorter block fills the start of the storage; the rest becomes zero, not the old bytes.
    padded_.assign(capacity, 0);
    // size is at most capacity here. A 4-byte record for 16 bytes of storage fills bytes 0 to 3
    // and leaves 4 to 15 zero; size 0 clears the whole storage. data must not point into padded_,
    // which assign has just overwritten.
    std::memcpy(padded_.data(), data, size);
    manager_.setParameterValueComplex(index, padded_.data(), static_cast<std::int32_t>(capacity));
    return true;
}

bool AM_ParaManPresetText::resetComplexParameter(int index) {
    const ParameterInfo* info = manager_.getInfo(index);
    AM_AudioObject* m = info ? module(info->moduleIndex) : nullptr;
    // The kind is not tested here; the module decides by its own parameter number whether it can
    // reset. An unknown index or module gives false.
    return m && m->resetParameterToDefault(info->parameterIndex);
}

void AM_ParaManPresetText::parameterChangedByPreset(int index) {
    if (manager_.owner) manager_.owner->callHostCallback(1, index);
}

// ---------------------------------------------------------------- modules

int AM_ParaManPresetText::moduleCount() const {
    return manager_.getModuleCount();
}

const char* AM_ParaManPresetText::moduleShortName(int index) const {
    const AM_AudioObject* m = module(index);
    return m ? m->getShortName() : nullptr;
}

const char* AM_ParaManPresetText::moduleLongName(int index) const {
    const AM_AudioObject* m = module(index);
    if (!m) return nullptr;
    // Cuts a leading part up to the first ": ", so "Main: Filter" gives "Filter". The result
    // points into the module's own name and lives no longer than that.
    const char* colon = std::strstr(m->getName(), ": ");
    return colon ? colon + 2 : m->getName();
}

bool AM_ParaManPresetText::moduleActive(int index) const {
    AM_AudioObject* m = module(index);
    return m && m->isActiveNow();
}

int AM_ParaManPresetText::moduleParent(int index) const {
    const AM_AudioObject* m = module(index);
    const AM_AudioObject* parent = m ? m->parentModule() : nullptr;
    // -1 stands both for a module without a parent and for an unknown index.
    return parent ? parent->moduleIndex : -1;
}

bool AM_ParaManPresetText::moduleMarkedForPresets(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < marks_.size() &&
           marks_[static_cast<std::size_t>(index)];
}

int AM_ParaManPresetText::moduleFirstParameter(int index) const {
    const AM_AudioObject* m = module(index);
    // 0 is also the answer for a module without parameters, so this has to be read together with
    // moduleParameterCount, which is 0 in that case.
    return m && m->parameterOffset >= 0 ? m->parameterOffset : 0;
}

int AM_ParaManPresetText::moduleParameterCount(int index) const {
    const AM_AudioObject* m = module(index);
    if (!m || m->parameterOffset < 0) return 0;
    // The range is cut at the end of the table: offset 90 and 20 parameters in a table of 100 give
    // 10. The inner max keeps the upper limit from falling below 0, which std::clamp does not
    // allow.
    return std::clamp(m->numParameters, 0, std::max(0, manager_.getParameterCount() - m->parameterOffset));
}

int AM_ParaManPresetText::findModule(std::string_view name) const {
    for (int i = 0; i < manager_.getModuleCount(); ++i) {
        const AM_AudioObject* m = module(i);
        // rowMark 1 tells that shortName holds several names. The lowest module index that matches
        // wins.
        if (m && namesMatch(m->shortName, sizeof m->shortName, m->rowMark == 1, name)) return i;
    }
    return -1;
}

bool AM_ParaManPresetText::moduleMatchesShortName(int index, std::string_view name) const {
    AM_AudioObject* m = module(index);
    // The view need not end with a zero, so it is copied to get a terminated name.
    return m && m->matchesShortName(std::string(name).c_str());
}

int AM_ParaManPresetText::coreModule() const {
    return manager_.moduleIndex;
}

int AM_ParaManPresetText::findParameter(std::string_view moduleName, std::string_view parameterName) const {
    const int m = findModule(moduleName);
    if (m < 0) return -1;
    // The search stays inside the module's own range, so the same short name in another module is
    // not found by mistake. The result is an index into the whole table.
    const int first = moduleFirstParameter(m);
    const int count = moduleParameterCount(m);
    for (int i = first; i < first + count; ++i) {
        const ParameterInfo* info = manager_.getInfo(i);
        if (info &&
            namesMatch(info->shortName, sizeof info->shortName, info->hasAlternativeNames, parameterName))
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- sources and meta texts

int AM_ParaManPresetText::sourceCount(bool secondary) const {
    std::int32_t n = 0;
    if (secondary)
        manager_.getSelectableSourceNames(n);
    else
        manager_.getSourceNames(n);
    return n;
}

const char* AM_ParaManPresetText::sourceName(bool secondary, int index) const {
    std::int32_t n = 0;
    const ModulationSourceName* list =
        secondary ? manager_.getSelectableSourceNames(n) : manager_.getSourceNames(n);
    if (!list || index < 0 || index >= n) return "";
    std::vector<std::string>& cache = sources_[secondary ? 1 : 0];
    // Sized once to the list: earlier answers stay valid while the reader holds them.
    if (cache.size() < static_cast<std::size_t>(n)) cache.resize(static_cast<std::size_t>(n));
    const char* name = list[index].name;
    // The fixed-size name field may lack a closing zero, hence the bounded copy. It is renewed at
    // each call, so a changed name shows up the next time it is asked for.
    cache[static_cast<std::size_t>(index)].assign(name, strnlen(name, sizeof list[index].name));
    return cache[static_cast<std::size_t>(index)].c_str();
}

bool AM_ParaManPresetText::hasMetaTexts() const {
    // One field without a buffer is enough to report that there are no meta texts.
    for (int f = 0; f < static_cast<int>(AM_MetaField::Count); ++f)
        if (manager_.getMetaTextSize(metaSlot(static_cast<AM_MetaField>(f))) <= 0) return false;
    return true;
}

std::string_view AM_ParaManPresetText::metaText(AM_MetaField field) const {
    const int slot = metaSlot(field);
    const std::int32_t size = manager_.getMetaTextSize(slot);
    if (size <= 0) return {};
    const char* text = manager_.getMetaText(slot);
    // The view points into the manager's buffer. setMetaText on the same field clears or moves
    // that buffer, so use or copy the view first.
    return std::string_view(text, strnlen(text, static_cast<std::size_t>(size)));
}

void AM_ParaManPresetText::setMetaText(AM_MetaField field, std::string_view text) {
    const int slot = metaSlot(field);
    // One byte more than the text, for the closing zero, capped so that the cast cannot go
    // negative.
    const std::int32_t need = static_cast<std::int32_t>(std::min<std::size_t>(text.size() + 1, 0x7fffffff));
    if (manager_.getMetaTextSize(slot) < need) {
        std::int32_t sizes[7] = {};
        sizes[slot] = need;
        manager_.resizeMetaBuffers(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5], sizes[6]);
        // The buffer moved: the table's pointer to it follows.
        const int id = findParameter(moduleShortName(coreModule()) ? moduleShortName(coreModule()) : "",
                                     kMetaParameters[static_cast<int>(field)]);
        // findParameter may give -1; without a record there is no table entry to correct.
        if (const ParameterInfo* info = manager_.getInfo(id))
            manager_.setValuePointer(id, manager_.getParameterPointer(info->parameterIndex));
    }
    // Buffer and size are fetched after the resize, since earlier values could belong to the old
    // buffer.
    char* buffer = manager_.getMetaText(slot);
    const std::size_t size = static_cast<std::size_t>(manager_.getMetaTextSize(slot));
    if (!buffer || size == 0) return;
    // If the buffer is still too small the text is cut: 10 characters into 8 bytes keep 7 and the
    // zero. Clearing the whole buffer first removes the tail of a longer old text, so text must
    // not be a view of this same buffer.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memset(buffer, 0, size);
    if (n > 0) std::memcpy(buffer, text.data(), n);
}

void AM_ParaManPresetText::sendToHost(int message, int index, void* data) {
    manager_.sendToHost(0, message, index, data);
}

void AM_ParaManPresetText::setOverride(int which, int value) {
    if (which >= 0 && which < kOverrides) overrides_[which] = value;
}

int AM_ParaManPresetText::getOverride(int which) const {
    // An unknown slot reads as 0, just like one that was not set.
    return which >= 0 && which < kOverrides ? overrides_[which] : 0;
}

std::unique_ptr<AM_ScriptHandOver> AM_ParaManPresetText::createScriptHandOver() {
    return scriptFactory_ ? scriptFactory_() : nullptr;
}
