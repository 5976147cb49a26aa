// AM_ParaMan: construction, collection of the global table, published order, value names,
// meters, messages and the preset-text entry points.
#include "params/AM_ParaMan.h"

#include "params/CustomParamTable.h"

#include "foundation/AM_Log.h"
#include "params/AM_ProcessContext.h"
#include "params/AM_RelaxedAccess.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// Turns the module tree into one flat block of parameter data and keeps the lists that hosts,
// selectors and meters read from it. collectParameters drives the build: it counts first, sizes
// and lays out the block, gathers the modulation sources, fills one record per id, fixes the
// published order and then sets defaults. Each step reads what an earlier one left, so their order
// matters. Afterwards pollMeters reports changed meters at block ends, and the state functions
// hand text to the plugged-in preset handler, loading it behind the state gate.
AM_ParaMan::AM_ParaMan(AM_ParaManEngine* engine_, std::int32_t d, std::int32_t e, std::int32_t c)
    : AM_AudioObject(engine_, "PCore: Core"), engine(engine_) {
    metaCount = std::clamp(d, 0, AM_Core::kMaxMetaControls);
    targetsPerMeta = std::max(0, e);
    // Lowers the targets per control, not the number of controls, until the product fits the slot
    // limit. The max with 1 keeps the division valid.
    if (metaCount * targetsPerMeta > AM_Core::kMaxMetaSlots)
        targetsPerMeta = AM_Core::kMaxMetaSlots / std::max(1, metaCount);
    matrixCount = std::max(0, c);
    AM_printMessage("Starting REVISION %d", AM_Core::kRevision);
    // Has to agree with getFixedFirstLocal. With 0, 0, 0 this gives 54, and the fixed parameters
    // start at local index 2, which leaves 52 indices for them.
    numParameters = metaCount * (3 * targetsPerMeta + 1) + 5 * matrixCount + 54;
    messageMask |= AM_ModuleFlag::kParameterManager;
    metaValues.assign(static_cast<std::size_t>(metaCount), 0.0f);
    matrix.resize(static_cast<std::size_t>(matrixCount));
    static const std::int32_t metaSizes[AM_Core::kMetaTextCount] = {128, 512, 512, 512, 512, 512, 128};
    for (int i = 0; i < AM_Core::kMetaTextCount; ++i)
        metaText[i].assign(static_cast<std::size_t>(metaSizes[i]), '\0');
    // Copies at most size - 1 characters into a zeroed array, so the text stays terminated.
    std::strncpy(presetFile, "initialize.vkp", sizeof presetFile - 1);
    const char* api = engine ? engine->getPluginApiName() : "";
    // A plug-in API name that contains "AU" is shortened to just that; other names are kept as
    // they are, and a missing one becomes empty text.
    AM_fillNameSlot(apiName, api && std::strstr(api, "AU") ? "AU" : (api ? api : ""));
    AM_fillNameSlot(archName, "Win x64");
    keyWords = AM_createParamKeyWords(*this);
}

AM_ParaMan::~AM_ParaMan() {
    AM_deleteParamKeyWords(keyWords);
}

// Without an engine or a main circuit the manager stands in as the root, so collection still has a
// tree to walk.
AM_AudioObject* AM_ParaMan::mainCircuit() {
    AM_AudioObject* main = engine ? engine->getMainCircuit() : nullptr;
    return main ? main : this;
}

// Answers nullptr for an id outside the table, for a module index outside the module table, and
// for an index that no module took. Callers test the result.
AM_AudioObject* AM_ParaMan::moduleOf(std::int32_t id) const {
    if (id < 0 || id >= count) return nullptr;
    const std::int32_t index = infos[id].moduleIndex;
    return index >= 0 && index < static_cast<std::int32_t>(modules.size())
               ? modules[static_cast<std::size_t>(index)]
               : nullptr;
}

// A parameter without a module counts as active, and so does a modulation source that is itself
// inactive at the moment.
bool AM_ParaMan::moduleActive(AM_AudioObject* module) const {
    if (!module) return true;
    return module->isActiveNow() || (module->getMessageMask() & AM_ModuleFlag::kModulationSource) != 0;
}

// Must match the take calls in layOutTable. The seven words per parameter are its value, a pointer
// of two words, ramp slot, change mark, changed entry and published entry. Each smoothed parameter
// adds five, one active entry and four for its ramp. With N = 10, S = 2, M = 3, no meta controls
// and t = 5 this is 4 * (70 + 10 + 3 + 100) + 60 = 792 bytes.
std::int64_t AM_ParaMan::getTableBlockSize() const {
    const std::int64_t n = count, s = smoothedCount, m = learnableCountM, t = sourceCount;
    const std::int64_t de = static_cast<std::int64_t>(metaCount) * targetsPerMeta;
    return 4 * (7 * n + 5 * s + m + 4 * de + metaCount + 100) + 12 * t;
}

void AM_ParaMan::layOutTable() {
    const std::int64_t bytes = getTableBlockSize();
    // The trailing parentheses zero the whole block. Replacing the block also ends the previous
    // table, which lived inside it, so pointers taken from an earlier table are stale after this.
    block.reset(new std::uint8_t[static_cast<std::size_t>(bytes)]());
    table = new (block.get()) ParameterTable();
    // The pointer array follows the N values; an odd N starts the values one word early so that
    // the pointers stay 8-byte aligned inside the same total.
    static_assert(sizeof(ParameterTable) <= ParameterTable::kHeaderBytes - 4,
                  "header must leave room for alignment");
    // With three parameters the values start 4 bytes before the header's end and finish 8 bytes
    // after it; with four they start at the header's end and finish 16 bytes after it.
    std::uint8_t* cursor = block.get() + ParameterTable::kHeaderBytes - 4 * (count & 1);
    // Hands out the next stretch and moves on without checking for the block's end. A new array
    // therefore also needs its bytes in getTableBlockSize, and an array of 8-byte elements needs a
    // place where the cursor is aligned.
    auto take = [&cursor](std::int64_t n, std::int64_t elementBytes) {
        std::uint8_t* at = cursor;
        cursor += n * elementBytes;
        return at;
    };
    const std::int64_t de = static_cast<std::int64_t>(metaCount) * targetsPerMeta;
    table->infos = infos.get();
    table->count = count;
    table->values = reinterpret_cast<float*>(take(count, 4));
    table->valuePointers = reinterpret_cast<void**>(take(count, 8));
    table->rampSlot = reinterpret_cast<std::int32_t*>(take(count, 4));
    table->activeRamps = reinterpret_cast<std::int32_t*>(take(smoothedCount, 4));
    table->ramps = reinterpret_cast<ParameterRamp*>(take(smoothedCount, sizeof(ParameterRamp)));
    table->metaCount = metaCount;
    table->targetsPerMeta = targetsPerMeta;
    table->metaTargets = reinterpret_cast<MetaTargetSlot*>(take(de, sizeof(MetaTargetSlot)));
    table->changeMarks = reinterpret_cast<std::int32_t*>(take(count, 4));
    table->changedList = reinterpret_cast<std::int32_t*>(take(count, 4));
    table->learnable = reinterpret_cast<std::int32_t*>(take(learnableCountM, 4));
    table->publishedList = reinterpret_cast<std::int32_t*>(take(count, 4));
    table->metaControls = reinterpret_cast<std::int32_t*>(take(metaCount, 4));
    sourceOffsets = reinterpret_cast<std::int32_t*>(take(sourceCount, 4));
    sourceSizes = reinterpret_cast<std::int32_t*>(take(sourceCount, 4));
    selectableSources = reinterpret_cast<std::int32_t*>(take(sourceCount, 4));
    // Zeroed bytes are not yet constructed objects; placement new gives the ramps, and below them
    // the meta slots, their own default values.
    for (std::int32_t i = 0; i < smoothedCount; ++i)
        new (&table->ramps[i]) ParameterRamp();
    for (std::int64_t i = 0; i < de; ++i)
        new (&table->metaTargets[i]) MetaTargetSlot();
}

// Needs the block from layOutTable, because offsets, sizes and selectable sources are written into
// it, and a sourceCount of at least 1, because entry 0 is written without a test.
void AM_ParaMan::buildSourceLists() {
    sourceNames.assign(static_cast<std::size_t>(sourceCount), ModulationSourceName());
    for (auto& entry : sourceNames)
        AM_fillNameSlot(*reinterpret_cast<AM_NameSlot*>(entry.name), "undefined");
    std::memset(sourceNames[0].name, 0, sizeof sourceNames[0].name);
    std::strcpy(sourceNames[0].name, "none");
    // Flag 0x2 puts source 0 into the category 14 list below, so that "none" remains a permitted
    // choice there.
    sourceNames[0].flags = 0x2;
    // The modules get the array itself and write their entries in place. The loop after it logs
    // entries whose flags still read 0xfffffff.
    sendToHost(AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kCollectOutputInfo, 1, sourceNames.data());
    for (std::int32_t i = 0; i < sourceCount; ++i) {
        if (sourceNames[static_cast<std::size_t>(i)].flags == 0xfffffff)
            AM_printMessage("ModulationSourceNames[ %d ] %s not initialized", i,
                            sourceNames[static_cast<std::size_t>(i)].name);
    }
    // Zero means that no default was found yet. That works because source 0 is "none" and is
    // skipped as a default further down.
    std::fill(std::begin(categoryDefault), std::end(categoryDefault), 0);
    flaggedDefault = 0;
    selectableDefault = 0;
    selectableCount = 0;
    category14Sources.clear();
    selectableNames.clear();
    bool selectableDefaultFound = false;
    std::int32_t sum = 0;
    if (context) {
        // These words are floats that carry bits in their mantissa. 1.0f is 0x3f800000, whose low
        // 23 bits are clear, so it means no source is marked.
        context->modUsageWords[0] = context->modUsageWords[1] = 1.0f;
        context->bipolarWords[0] = context->bipolarWords[1] = 0;
    }
    for (std::int32_t i = 0; i < sourceCount; ++i) {
        const ModulationSourceName& s = sourceNames[static_cast<std::size_t>(i)];
        if (s.bipolar && context) {
            // The bipolar words are plain integers but split at the same place as the usage words:
            // sources 0 to 22 go to the first and 23 to 54 to the second.
            if (i <= 22)
                context->bipolarWords[0] |= 1u << i;
            else if (i - 23 < 32)
                context->bipolarWords[1] |= 1u << (i - 23);
        }
        // Running sum of the value counts: sources with 1, 4 and 2 values get the offsets 0, 1 and
        // 5.
        sourceOffsets[i] = sum;
        sourceSizes[i] = s.valueCount;
        sum += s.valueCount;
        if ((s.flags & 0x1) && context) {
            // Always-used sources: bit i of the first word below 23, else bit i - 23 of the second.
            const int word = i < 23 ? 0 : 1;
            const int bit = i < 23 ? i : i - 23;
            // A mark must stay within the 23 mantissa bits, or it would alter the float's
            // exponent. Source 23 becomes bit 0 of the second word and source 45 its bit 22; later
            // sources get no mark here.
            if (bit < 23) {
                std::uint32_t raw;
                // Goes through memcpy because the bit pattern is wanted; a cast would convert the
                // number. Setting bit 3 turns 0x3f800000 into 0x3f800008.
                std::memcpy(&raw, &context->modUsageWords[word], 4);
                raw |= 1u << bit;
                std::memcpy(&context->modUsageWords[word], &raw, 4);
            }
        }
        if ((s.flags & 0x2) && category14Sources.size() < 128) category14Sources.push_back(i);
        const int category = static_cast<int>((s.flags >> 16) & 0xF);
        // The first source of a category becomes its default and later ones do not replace it.
        // Category 0 means none.
        if (category != 0 && i != 0 && categoryDefault[category] == 0) categoryDefault[category] = i;
        if ((s.flags & 0x800000) && i != 0 && flaggedDefault == 0) flaggedDefault = i;
        if (s.flags & 0x400000) {
            if ((s.flags & 0x100000) && !selectableDefaultFound) {
                // Holds a position in the selectable list, not a source index. If sources 0, 4 and
                // 7 are selectable and 7 is the first that asks to be the default, the value is 2.
                selectableDefault = selectableCount;
                selectableDefaultFound = true;
            }
            selectableSources[selectableCount++] = i;
            selectableNames.push_back(s);
        }
    }
    // Callers index value names in 32-byte slots; the source records are wider.
    auto toSlots = [](const std::vector<ModulationSourceName>& from, std::vector<NameSlotRow>& to) {
        to.assign(from.size(), NameSlotRow{});
        // Copies the characters alone; the cleared row supplies the zeros behind them.
        for (std::size_t k = 0; k < from.size(); ++k)
            std::memcpy(to[k].text, from[k].name, strnlen(from[k].name, sizeof from[k].name));
    };
    toSlots(sourceNames, sourceNameSlots);
    toSlots(selectableNames, selectableNameSlots);
    if (context) {
        // The context has a fixed number of places, so a longer list is cut and the stored count
        // says how many entries are valid.
        const std::int32_t n = std::min<std::int32_t>(selectableCount, AM_ProcessContext::kSelectorSources);
        for (std::int32_t k = 0; k < n; ++k)
            context->selectorSources[k] = selectableSources[k];
        context->selectorSourceCount = n;
    }
}

// Works on the fresh copy of a record, before defaults are applied. The default is chosen in
// rising priority: category, then the selectable default, then the flagged one, each overwriting
// the one before.
void AM_ParaMan::adjustSelector(ParameterInfo& info, AM_AudioObject* module) {
    if (!engine || !engine->hasModSources())
        AM_printMessage(
            "%s has Modsoucres, please add\nProcessDescription.hasModSources = true;\nto constructor to "
            "enable CTRL A/B preferences",
            engine ? engine->getProductName() : "");
    // A maximum of 0 asks for the range to be worked out here; any other maximum is kept unless
    // the selectable flag below replaces it.
    if (info.maxValue == 0.0f) {
        info.maxValue = static_cast<float>(sourceCount - 1);
        if (module && module->hasModulationOutputs() && module->voices > 1) {
            // A module with several voices may select the sources ahead of its own outputs. With
            // firstOutput 12 and 3 outputs the maximum is 11, or 14 when the flag admits its own
            // outputs too.
            info.maxValue = static_cast<float>(module->firstOutput - 1);
            if (info.extraFlags & AM_ParamExtraFlag::kSelectsOwnOutputs)
                info.maxValue += static_cast<float>(module->numOutputs);
        }
    }
    info.minValue = 0.0f;
    const int category = static_cast<int>((info.flags & AM_ParamFlag::kSourceCategoryMask) >>
                                          AM_ParamFlag::kSourceCategoryShift);
    if (category != 0 && categoryDefault[category] != 0)
        info.defaultValue = static_cast<float>(categoryDefault[category]);
    // With this flag the value counts positions in the selectable list, so the range must follow
    // that list's length.
    if (info.flags & AM_ParamFlag::kRangeSelectable) info.maxValue = static_cast<float>(selectableCount - 1);
    if (info.flags & AM_ParamFlag::kDefaultSelectable)
        info.defaultValue = static_cast<float>(selectableDefault);
    if (info.flags & AM_ParamFlag::kDefaultFlagged) info.defaultValue = static_cast<float>(flaggedDefault);
    if (category == 14) {
        for (auto& word : info.allowedSources)
            word = 0;
        // One bit per source, 32 to a word: source 37 sets bit 5 of word 1.
        for (std::int32_t s : category14Sources)
            if (s < 128) info.allowedSources[s >> 5] |= 1u << (s & 31);
        info.allowedSourcesValid = 1;
    }
}

// Counting has to finish before layOutTable, the source lists have to exist before adjustSelector
// reads them, and the defaults are set last, when pointers, ramps and ranges are in place.
void AM_ParaMan::collectParameters(AM_ProcessContext& processContext) {
    context = &processContext;
    AM_AudioObject* main = mainCircuit();

    // The module table: module index to module, over the whole tree.
    modules.clear();
    // Follows the siblings in a loop and recurses into children. The lambda receives itself as an
    // argument because it cannot name itself.
    auto walk = [this](auto&& self, AM_AudioObject* m) -> void {
        for (; m; m = m->nextModule()) {
            const std::int32_t index = m->moduleIndex;
            if (index >= 0) {
                if (static_cast<std::size_t>(index) >= modules.size())
                    modules.resize(static_cast<std::size_t>(index) + 1, nullptr);
                // If two modules carry the same index, the first one met keeps the entry. Indices
                // that nobody uses stay nullptr.
                if (!modules[static_cast<std::size_t>(index)]) modules[static_cast<std::size_t>(index)] = m;
            }
            self(self, m->firstChildModule());
        }
    };
    walk(walk, main);

    count = main->countParameters(true);
    smoothedCount = learnableCountM = 0;
    // At least one element is allocated so the arrays exist even when the tree has no parameters.
    // The per-id slots below start at zero, which means nothing waits.
    infos.reset(new ParameterInfo[static_cast<std::size_t>(std::max(count, 1))]);
    overflowSets.reset(new std::atomic<std::uint64_t>[static_cast<std::size_t>(std::max(count, 1))]());
    hostSets.reset(new std::atomic<std::uint64_t>[static_cast<std::size_t>(std::max(count, 1))]());
    appliedTickets.reset(new std::uint64_t[static_cast<std::size_t>(std::max(count, 1))]());
    // First pass: the numbers found here size the ramp and learnable arrays in the block, so the
    // tests must match those of the filling pass below.
    for (std::int32_t i = 0; i < count; ++i) {
        main->copyParameterInfo(i, infos[i]);
        if (infos[i].flags & AM_ParamFlag::kSmoothed) ++smoothedCount;
        if (infos[i].kind() == AM_ParamKind::kFloat && (infos[i].flags & AM_ParamFlag::kMidiLearnable))
            ++learnableCountM;
    }
    sourceCount = std::max<std::int32_t>(1, engine ? engine->getModulationSourceCount() : 1);
    layOutTable();
    buildSourceLists();

    // The start value for previousModule is no real index, so even a first parameter with index -1
    // triggers the module lookup.
    std::int32_t nextRamp = 0, previousModule = -0x7fffffff, metaFound = 0;
    AM_AudioObject* module = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        ParameterInfo& info = infos[i];
        info.ParamID = static_cast<std::uint32_t>(i);
        void* variable = main->getParameterPointerRecursive(i);
        // A ramp needs a variable to move. Without one the flag is dropped before ramp slots are
        // handed out, and the parameter is treated as unsmoothed from here on.
        if (!variable && (info.flags & AM_ParamFlag::kSmoothed)) {
            AM_printMessage("ALERT! Can't smooth %d/%s with NULL pointer", i, info.longName);
            info.flags &= ~AM_ParamFlag::kSmoothed;
        }
        if (variable) {
            // Compares with each earlier id and merely logs a shared variable; both parameters
            // keep it.
            for (std::int32_t j = 0; j < i; ++j)
                if (table->valuePointers[j] == variable)
                    AM_printMessage("Parm %d %s same ptr as param %d %s", i, info.longName, j,
                                    infos[j].longName);
        }
        table->valuePointers[i] = variable;
        table->changeMarks[i] = -1;
        // Relies on a module's parameters having consecutive ids: the first id of a run becomes
        // the module's offset, from which its local indices are counted.
        if (info.moduleIndex != previousModule) {
            previousModule = info.moduleIndex;
            module = moduleOf(i);
            if (module) module->setParameterOffset(i);
        }
        if (module && module->getRevision() > static_cast<std::int32_t>(info.revision))
            info.revision = static_cast<std::uint32_t>(module->getRevision());
        if (info.flags & AM_ParamFlag::kModSource) adjustSelector(info, module);
        if (info.flags & AM_ParamFlag::kSmoothed) {
            // Links both ways: rampSlot leads from the id to its ramp, and the ramp's id leads
            // back. An unsmoothed parameter has slot -1, since 0 is a real slot.
            table->rampSlot[i] = nextRamp;
            table->ramps[nextRamp].id = i;
            table->ramps[nextRamp].stepsLeft = -1;
            table->activeRamps[nextRamp] = 0;
            ++nextRamp;
        } else {
            table->rampSlot[i] = -1;
        }
        if (info.kind() == AM_ParamKind::kFloat && (info.flags & AM_ParamFlag::kMidiLearnable))
            table->learnable[table->learnableCount++] = i;
        if (info.kind() == AM_ParamKind::kMeta) {
            const std::int32_t position = metaFound++;
            // Meta controls beyond metaCount get no entry, as the list has just that many places.
            // Those accepted are renumbered by position and assigned to the manager's own module.
            if (position < metaCount) {
                table->metaControls[position] = i;
                info.parameterIndex = position;
                info.moduleIndex = moduleIndex;
                firstAfterMeta = i + 1;
            }
        }
        // A reference parameter's value is the global id of another parameter, so its range is the
        // whole table.
        if (info.kind() == AM_ParamKind::kReference) info.maxValue = static_cast<float>(count - 1);
        if (info.curvation != 0.5f)
            AM_printMessage("Parameter '%s' from module '%s' has curvation value of %f", info.longName,
                            module ? module->getName() : "", static_cast<double>(info.curvation));
    }
    // A smoothed parameter that lost its variable keeps no ramp: only the first nextRamp are used.
    smoothedCount = nextRamp;

    // The engine may edit the records here, ahead of the published order and the defaults, so that
    // both are derived from the edited records.
    if (engine) engine->adjustParameters(infos.get(), count);
    buildPublishedOrder();
    // Marks the slot as empty with -1, because id 0 is a real parameter.
    for (std::int32_t s = 0; s < metaCount * targetsPerMeta; ++s)
        table->metaTargets[s].targetId = -1;
    // Kinds outside these four, such as meters and complex data, get no default value here.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t kind = infos[i].kind();
        if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kFloat || kind == AM_ParamKind::kMeta ||
            kind == AM_ParamKind::kReference)
            setParameterValue(i, infos[i].defaultValue, context->sampleRate, true);
    }
    // In this host a channel layout still at 0 is moved to 2. It comes after the defaults, which
    // would otherwise overwrite it.
    if (engine && std::strcmp(engine->getHostName(), "Bitwig Studio") == 0 && parameterOffset >= 0 &&
        getParameterValue(fixedId(AM_Core::kChLay), false) == 0.0f)
        setParam(fixedId(AM_Core::kChLay), 2.0f, context->sampleRate, true);
    // Outputs of modules that are always active are marked as used whether or not a selector names
    // them. The module table can hold nullptr entries, hence the test.
    for (AM_AudioObject* m : modules) {
        if (m && (m->getMessageMask() & AM_ModuleFlag::kAlwaysActive))
            for (std::int32_t k = 0; k < m->numOutputs; ++k)
                setModUsageBit(m->firstOutput + k);
    }
    // The defaults' selectors, counted apart from those permanent marks.
    rebuildModUsage(false, true);
    if (parameterOffset >= 0) {
        std::int32_t names = 0;
        AM_Core::controllerNames(names);
        const char* keys[2] = {"Control A Default", "Control B Default"};
        const int fixed[2] = {AM_Core::kCtrlA, AM_Core::kCtrlB};
        for (int k = 0; k < 2; ++k) {
            ParameterInfo* info = getInfoForEdit(fixedId(fixed[k]));
            if (!info) continue;
            info->maxValue = static_cast<float>(names - 1);
            float value = 0.0f;
            // A stored preference replaces both the record's default and the current value;
            // without one, the default set above stands.
            if (engine && engine->getPreferenceValue(keys[k], value)) {
                info->defaultValue = value;
                setParam(fixedId(fixed[k]), value, context->sampleRate, true);
            }
        }
    }
    prepareMeters();
    noteValueChange(); // a new table: every value may read differently
}

// Gives every automatable parameter its host-facing index, ordered by revision.
void AM_ParaMan::buildPublishedOrder() {
    for (std::int32_t j = 0; j < count; ++j) {
        AM_AudioObject* m = moduleOf(j);
        // Below 1000 a parameter takes its module's revision, if that is not 0. With module
        // revision 3, a parameter at 5 becomes 3, while one at 1200 keeps its own number.
        if (m && m->getRevision() != 0 && infos[j].revision < 1000)
            infos[j].revision = static_cast<std::uint32_t>(m->getRevision());
        if (infos[j].ParamID != static_cast<std::uint32_t>(j))
            AM_printMessage("ALERT! params_Info[ i ].ParamID %d != Param %d",
                            static_cast<int>(infos[j].ParamID), j);
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    for (std::int32_t j = 0; j < count; ++j)
        order[static_cast<std::size_t>(j)] = j;
    // The sort must be stable: ids of equal revision keep their order, and parameters of a higher
    // revision land behind the older ones, whose published indices then do not move. Automatable
    // ids 0, 1, 2 with revisions 1, 2, 1 are published as 0, 2, 1.
    std::stable_sort(order.begin(), order.end(), [this](std::int32_t a, std::int32_t b) {
        return infos[a].revision < infos[b].revision;
    });
    publishedCount = 0;
    for (std::int32_t id : order) {
        if (infos[id].flags & AM_ParamFlag::kAutomatable) {
            infos[id].publishedIndex = publishedCount;
            table->publishedList[publishedCount++] = id;
        } else {
            infos[id].publishedIndex = -1;
        }
    }
}

std::int32_t AM_ParaMan::getValueNames(std::int32_t id, const AM_NameSlot*& names) {
    names = nullptr;
    const ParameterInfo* info = getInfo(id);
    if (!info) return 0;
    // A selector is answered from the source lists, one name per value: a maximum of 11 gives 12
    // names, or fewer if the list is shorter. With a maximum above sourceCount it falls through to
    // its module.
    if ((info->flags & AM_ParamFlag::kModSource) && info->maxValue <= static_cast<float>(sourceCount)) {
        const auto& list =
            (info->flags & AM_ParamFlag::kRangeSelectable) ? selectableNameSlots : sourceNameSlots;
        const std::int32_t n =
            std::min(static_cast<std::int32_t>(info->maxValue) + 1, static_cast<std::int32_t>(list.size()));
        // A row consists of nothing but its name slot, so the caller can step from this pointer
        // through the whole list. The names belong to the manager and are replaced by the next
        // collection.
        names = list.empty() ? nullptr : &list.front().text;
        return n;
    }
    if (info->kind() != AM_ParamKind::kInteger) return 0;
    AM_AudioObject* m = moduleOf(id);
    // The module is asked with its own local index, not with the global id.
    return m ? m->getParameterValueNames(info->parameterIndex, names) : 0;
}

void AM_ParaMan::prepareMeters() {
    meterIds.clear();
    meterLast.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        if (infos[i].kind() == AM_ParamKind::kMeter) {
            meterIds.push_back(i);
            meterLast.push_back(0.0f);
        }
    }
    // Zero means that no interval was chosen. A negative one is kept and switches polling off in
    // pollMeters.
    if (meterInterval == 0) meterInterval = kDefaultMeterInterval;
    meterAccumulator = 0;
}

void AM_ParaMan::pollMeters(std::int32_t samples) {
    blocksFinished.fetch_add(1, std::memory_order_release); // called once at the end of every block
    meterAccumulator += samples;
    if (meterInterval <= 0 || meterAccumulator < meterInterval) return;
    // In locals: the listener's call would otherwise make every pass reload them.
    const std::int32_t* const ids = meterIds.data();
    float* const last = meterLast.data();
    void* const* const variables = table->valuePointers;
    const float* const values = table->values;
    for (std::size_t k = 0, n = meterIds.size(); k < n; ++k) {
        const std::int32_t id = ids[k];
        const void* variable = variables[id];
        const float value = variable ? AM_Relaxed::loadFloat(variable) : AM_Relaxed::load(values[id]);
        // The last value starts at 0 and is updated even without a listener, so a listener added
        // later hears of changes from then on, not of the present reading.
        if (value != last[k]) {
            if (changeListener) changeListener->parameterChanged(id, value);
            last[k] = value;
        }
    }
    // Keeps the remainder so that the average rate holds: 3000 samples at an interval of 2048
    // leave 952. A block spanning several intervals still causes a single poll.
    while (meterAccumulator >= meterInterval)
        meterAccumulator -= meterInterval;
}

void AM_ParaMan::receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) {
    switch (kind) {
    case 41:
        // Only index 1 with a target gets the number; the flag is raised for any message 41.
        if (index == 1 && data) *static_cast<std::int32_t*>(data) = 139;
        message41Flag = true;
        return;
    case 91: {
        // Loads a preset text for one module only; data is the text.
        const std::int32_t saved = selectedModule;
        // The selection is swapped just for this load and put back afterwards. The text must end
        // in a zero, since its length is measured with strlen.
        selectedModule = index;
        if (data)
            setStateInfo(static_cast<const char*>(data),
                         static_cast<std::int32_t>(std::strlen(static_cast<const char*>(data))), 2);
        selectedModule = saved;
        return;
    }
    case 98:
        setProgram(index, true);
        return;
    case 106:
        message106Flag = true;
        return;
    default:
        AM_AudioObject::receiveMessage(sender, kind, index, data);
    }
}

bool AM_ParaMan::createSetting(std::string& out) {
    if (!presetText) {
        AM_printMessage("ERROR AM_ParaMan::createSetting without a preset text writer");
        return false;
    }
    return presetText->createSetting(*this, out);
}

std::string AM_ParaMan::getStateInfo() {
    std::string out;
    // The binary section needs room for every saveable value; the writer fills it within this.
    std::int64_t capacity = 64;
    // Eight bytes per parameter, and for complex ones their maxValue as a byte size plus 4. A
    // hundred parameters, one of them complex with 256 bytes, need 64 + 800 + 260 = 1124.
    for (std::int32_t i = 0; i < count; ++i)
        capacity +=
            8 + (infos[i].kind() == AM_ParamKind::kComplex ? static_cast<std::int64_t>(infos[i].maxValue) + 4
                                                           : 0);
    reserveBinaryState(static_cast<std::int32_t>(std::min<std::int64_t>(capacity, 0x7fffffff)));
    // The result is not checked: without a handler the text simply stays empty.
    createSetting(out);
    return out;
}

bool AM_ParaMan::setStateInfo(const char* text, std::int32_t length, std::int32_t mode) {
    if (!text || length < 0) {
        AM_printMessage("ERROR AM_ParaMan::setStateInfo without a text (%d bytes)", length);
        return false;
    }
    // The reader changes its text in place: it gets a copy of its own, with a terminating zero.
    std::vector<char> copy(text, text + length);
    copy.push_back('\0');
    // The length passed on leaves out the added zero, as the in-place form expects.
    return setStateInfoInPlace(copy.data(), static_cast<std::size_t>(length), mode);
}

bool AM_ParaMan::setStateInfoInPlace(char* text, std::size_t length, std::int32_t mode) {
    if (!presetText) {
        AM_printMessage("ERROR AM_ParaMan::setStateInfo without a preset text reader");
        return false;
    }
    // The gate is held until the function returns, so the loading flags are already settled when
    // blocks may run again.
    AM_StateLoadGate::Scope gate(stateLoadGate);
    // The counter rests at -1, so it reads 0 during a single load.
    ++loadNesting;
    presetLoading = true;
    const bool ok = presetText->setStateInfo(*this, text, length, mode);
    --loadNesting;
    presetLoading = false;
    return ok;
}

// Runs after collectParameters and overwrites the order made by buildPublishedOrder. The number of
// published slots does not change.
void AM_ParaMan::getInternalIDFromPublished(const CustomParamTable& custom) {
    if (!table || !infos) return;
    for (std::int32_t i = 0; i < publishedCount; ++i) {
        std::int32_t id = 0;
        const char* name = nullptr;
        if (i >= custom.getCount()) {
            AM_printMessage("CustomParamTable::getInternalIDFromPublished out of bounds!");
        } else {
            id = custom.globalOfSlot(i);
            const std::int32_t published = custom.publishedOfSlot(i);
            if (published >= 0 && published < custom.getCount()) name = custom.item(published).displayName;
        }
        // A slot without a usable id publishes parameter 0, so each entry of the list remains a
        // valid index.
        if (id < 0 || id >= count) id = 0;
        table->publishedList[i] = id;
        infos[id].publishedIndex = i;
        if (name && name[0] != '\0') {
            // A name of 30 characters keeps its first 22. The field is cleared first so that
            // nothing of a longer old name remains; with no name or an empty one the old name
            // stays.
            const std::size_t n = strnlen(name, 22);
            std::memset(infos[id].longName, 0, sizeof infos[id].longName);
            std::memcpy(infos[id].longName, name, n);
        }
    }
}
