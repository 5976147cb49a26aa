// The public parameter table: reading the publicparams file, assigning host slots to named parameters,
// the cross-reference to global ids, and filling the slots the file left free.
#include "params/CustomParamTable.h"

#include "foundation/AM_DataFolder.h"
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_Memory.h"
#include "foundation/AM_STD_Scan.h"
#include "foundation/AM_TextReader.h"
#include "params/AM_IParameterProvider.h"
#include "params/ParameterInfo.h"

#include <cstring>
#include <string>
#include <system_error>

namespace {

// Keeps a two-way mapping between host slots and published parameters: slot to parameter in two
// arrays, parameter to slot in the items. build sizes and clears both and must run before any
// cross-reference. Valid text entries are placed first; fillFreeSlots then ends every path by
// pairing what is left in rising order, so the table is complete even without a file. assign alone
// writes a pairing, which keeps both directions in agreement.
constexpr int kSupportFolder = 8;
constexpr std::size_t kLineLimit = 63;

// The field is zeroed before the copy, so nothing of a longer earlier name remains and the last
// byte is always a terminator. Text beyond 23 characters is cut; null gives an empty field.
void copyCut(char (&out)[24], const char* text) {
    std::memset(out, 0, sizeof out);
    if (text) std::memcpy(out, text, strnlen(text, sizeof out - 1));
}

// The parameter of the provider whose module has that short name and that short name itself.
const ParameterInfo* findByNames(AM_IParameterProvider& provider, const char* module, const char* parameter) {
    const AM_ModuleInfo* info = provider.findModuleInfo(module);
    if (!info) return nullptr;
    // Passing false searches beyond the published parameters, so crossReferenceText can also find
    // one that is not automatable and say why its line is refused.
    const std::int32_t n = provider.getNumParameters(false);
    for (std::int32_t i = 0; i < n; ++i) {
        const ParameterInfo* p = provider.getParameterInfo(i, false);
        if (p && p->moduleIndex == info->moduleIndex &&
            strncmp(p->shortName, parameter, sizeof p->shortName) == 0)
            return p;
    }
    return nullptr;
}

} // namespace

CustomParamTable::~CustomParamTable() {
    for (ParamTableItem* item : items)
        delete item;
    items.clear();
    freeArrays();
}

void CustomParamTable::freeArrays() {
    if (slotToPublished) AM_TRACKED_FREE(slotToPublished);
    if (slotToGlobal) AM_TRACKED_FREE(slotToGlobal);
    slotToPublished = slotToGlobal = nullptr;
}

void CustomParamTable::build(AM_IParameterProvider& provider) {
    count = std::max(0, provider.getNumParameters(true));
    // A second build reuses the existing items and only deletes the surplus or adds what is
    // lacking. A reference from item() to a deleted entry ends here.
    while (items.size() > static_cast<std::size_t>(count)) {
        delete items.back();
        items.pop_back();
    }
    while (items.size() < static_cast<std::size_t>(count))
        items.push_back(new ParamTableItem());
    freeArrays();
    // With no parameters one entry is still requested, so the allocation is never zero bytes long.
    const std::size_t bytes = sizeof(std::int32_t) * static_cast<std::size_t>(count > 0 ? count : 1);
    slotToPublished = static_cast<std::int32_t*>(AM_TRACKED_ALLOC(bytes));
    slotToGlobal = static_cast<std::int32_t*>(AM_TRACKED_ALLOC(bytes));
    for (std::int32_t i = 0; i < count; ++i) {
        // -1 marks a slot as free; the later steps test for it here and in hostSlot to recognise
        // duplicates.
        slotToPublished[i] = slotToGlobal[i] = -1;
        ParamTableItem& item = *items[static_cast<std::size_t>(i)];
        item.itemIndex = i;
        item.hostSlot = -1;
        const ParameterInfo* info = provider.getParameterInfo(i, true);
        copyCut(item.displayName, info ? info->longName : "");
    }
    moved = 0;
}

// The caller must have checked that slot and published lie in 0..count-1 and that both are free.
// module and parameter must not be null, as they go into a std::string. A null displayName keeps
// the long name that build stored.
void CustomParamTable::assign(std::int32_t slot, std::int32_t published, std::int32_t globalId,
                              const char* module, const char* parameter, const char* displayName) {
    ParamTableItem& item = *items[static_cast<std::size_t>(published)];
    item.hostSlot = slot;
    if (displayName) copyCut(item.displayName, displayName);
    item.publishedIndex = published;
    item.globalId = globalId;
    const std::string both = std::string(module) + ":" + parameter;
    copyCut(item.moduleAndName, both.c_str());
    slotToPublished[slot] = published;
    slotToGlobal[slot] = globalId;
    // Counts pairings where slot and published index differ: swapping parameters 0 and 1 makes it
    // 2.
    if (published != slot) ++moved;
}

void CustomParamTable::createCrossReference(AM_IParameterProvider& provider, const AM_ProductNames& product) {
    // The table file is optional: without a support folder there is none, which is no error (and
    // no folder is made for it).
    const auto support = AM_findProductDirectory(kSupportFolder, 0, &product, kAM_FolderMustExist);
    if (!support) {
        fillFreeSlots(provider);
        return;
    }
    const std::string name = "com." + product.maker + "." + product.product + ".publicparams.txt";
    AM_printMessage("publicparams path: %s file: %s", support->string().c_str(), name.c_str());
    const std::filesystem::path file = *support / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        fillFreeSlots(provider);
        return;
    }
    const AM_FileView::View view = AM_FileView::open(file);
    if (!view || !view->data() || view->size() == 0) {
        AM_printMessage("Error(CustomParamTable::createCrossReference): Can't load Published");
        fillFreeSlots(provider);
        return;
    }
    AM_printMessage("LOADING CUSTOM PARAMS");
    // The view's bytes need not end in a zero, so the string supplies one. A zero byte inside the
    // file would end the text early.
    const std::string text(reinterpret_cast<const char*>(view->data()),
                           static_cast<std::size_t>(view->size()));
    crossReferenceText(provider, text.c_str());
}

void CustomParamTable::crossReferenceText(AM_IParameterProvider& provider, const char* text) {
    AM_TextReader reader(text ? text : "", false);
    char line[kLineLimit + 1];
    std::int32_t previous = -1;
    while (reader.readLine(line, sizeof line) > 0) {
        std::int32_t slot = 0;
        // Both buffers are as long as the line buffer, so no part of one line can outgrow them.
        char names[kLineLimit + 1] = {};
        char display[kLineLimit + 1] = {};
        // A line without both quotes gives no name: it is no entry.
        const char* open = std::strchr(line, '"');
        if (!open || !std::strchr(open + 1, '"')) continue;
        if (AM_STD::SScanf(line, "%d:%s\"%s\" ", &slot, names, display) != 3) continue;

        // Order is only reported, and the entry is still used. previous advances even for lines
        // rejected below: slots 0, 1, 5, 6 give one warning, at 5.
        if (slot != previous + 1)
            AM_printMessage(
                "WARNING(CustomParamTable::createCrossReference): Out Of order: Param %d after %d", slot,
                previous);
        previous = slot;
        if (slot < 0 || slot >= count) continue;
        if (slotToGlobal[slot] != -1) {
            AM_printMessage(
                "WARNING(CustomParamTable::createCrossReference): double assignemnt to Param %d - ignored",
                slot);
            continue;
        }
        char module[9] = {}, parameter[9] = {};
        std::size_t colon = 0;
        // Stopping at 8 leaves room for the terminator in module. Osc1:Pitch stops at 4 and gives
        // Osc1 and Pitch; a module name of nine characters has no colon at position 8, so the line
        // is dropped. An overlong parameter name is cut to eight instead.
        while (colon < 8 && names[colon] != '\0' && names[colon] != ':')
            ++colon;
        if (names[colon] != ':') continue;
        std::memcpy(module, names, colon);
        const char* rest = names + colon + 1;
        std::size_t end = 0;
        while (end < 8 && rest[end] != '\0' && rest[end] != ' ' && rest[end] != ':')
            ++end;
        std::memcpy(parameter, rest, end);

        const ParameterInfo* info = findByNames(provider, module, parameter);
        if (!info) continue;
        if (!(info->flags & AM_ParamFlag::kAutomatable)) {
            AM_printMessage(
                "WARNING(CustomParamTable::createCrossReference): non-automatable parameter %s %s can not be "
                "assigned automation slot",
                module, parameter);
            continue;
        }
        const std::int32_t published = info->publishedIndex;
        if (published < 0 || published >= count) continue;
        // A parameter named twice keeps its first slot; the second line is a double assignment.
        if (items[static_cast<std::size_t>(published)]->hostSlot != -1) {
            AM_printMessage(
                "WARNING(CustomParamTable::createCrossReference): double assignemnt to Param %d - ignored",
                slot);
            continue;
        }
        assign(slot, published, static_cast<std::int32_t>(info->ParamID), module, parameter, display);
    }
    fillFreeSlots(provider);
}

void CustomParamTable::fillFreeSlots(AM_IParameterProvider& provider) {
    // next only moves forward, because parameters behind it already have slots. With four
    // parameters and the file putting parameter 2 in slot 0, slots 1, 2 and 3 receive 0, 1 and 3,
    // and moved ends at 3.
    std::int32_t next = 0;
    for (std::int32_t slot = 0; slot < count; ++slot) {
        if (slotToPublished[slot] != -1) continue;
        while (next < count && items[static_cast<std::size_t>(next)]->hostSlot != -1)
            ++next;
        if (next >= count) break;
        const ParameterInfo* info = provider.getParameterInfo(next, true);
        const AM_ModuleInfo* module = info ? provider.getModuleInfo(info->moduleIndex) : nullptr;
        // A parameter without a record still takes the slot, with empty names and global id -1.
        assign(slot, next, info ? static_cast<std::int32_t>(info->ParamID) : -1,
               module ? module->shortName : "", info ? info->shortName : "", nullptr);
        ++next;
    }
    AM_printMessage("CustomParamTable::createCrossReference sorted %d automatable parameters", moved);
}
