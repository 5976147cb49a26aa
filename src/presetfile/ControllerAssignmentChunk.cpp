// The NICA chunk of an NKS file: pages of eight controller slots under "ni8", read from a file or
// built from the engine's controller layout, validated and packed.
#include "presetfile/ControllerAssignmentChunk.h"

#include "engine/AM_ControllerLayout.h"
#include "foundation/AM_Log.h"
#include "params/ParameterInfo.h"
#include "presetfile/AM_Exception.h"
#include "presetfile/MsgPackValue.h"
#include "presetfile/NKS_ChunkProperties.h"

#include <algorithm>

namespace {
using Slot = ParameterAssignmetChunkProperty;

// Holds pages of controller slots and carries them between a parsed NKS file, the engine's
// controller layout and packed output. readArray fills the pages from a file and build from a
// layout; write then has the state validated before it packs them. Slots begin with the name
// "unassigned", so a position that nothing fills still has a name when it is packed. Short pages
// are stored as they were read and are brought up to eight slots only in write.
ParameterAssignmetChunk unassignedSlot() {
    ParameterAssignmetChunk slot;
    slot.setStringValue(&Slot::kName, "unassigned");
    return slot;
}
} // namespace

ControllerAssignmentChunk::ControllerAssignmentChunk()
    : MsgPackChunk(ControllerAssignmetChunkProperty::kNi8) {}

std::size_t ControllerAssignmentChunk::write(MsgPackStream& out) const {
    // Comes before the first packed byte, so an exception from validation leaves the output stream
    // unchanged.
    doValidateState();
    const std::size_t before = out.size();
    if (pageList.empty()) return 0;
    MsgPackPacker packer(out);
    packer.pack_map(1);
    AM_packString(packer, ControllerAssignmetChunkProperty::kNi8.getKey());
    packer.pack_array(static_cast<std::uint32_t>(pageList.size()));
    for (const Page& page : pageList) {
        // A page read from a file may hold fewer slots; hosts expect eight, and the array header
        // must count what follows.
        const std::size_t slots = std::max(page.size(), kSlotsPerPage);
        packer.pack_array(static_cast<std::uint32_t>(slots));
        for (const ParameterAssignmetChunk& slot : page)
            slot.write(out);
        // A page with 3 slots was announced as 8 above, so five fillers follow. The page itself is
        // not changed, which keeps this method const.
        if (page.size() < kSlotsPerPage) {
            const ParameterAssignmetChunk filler = unassignedSlot();
            for (std::size_t i = page.size(); i < kSlotsPerPage; ++i)
                filler.write(out);
        }
    }
    return out.size() - before;
}

bool ControllerAssignmentChunk::validate() const {
    if (pageList.empty()) throw ValueNotSetException("no pages!");
    for (const Page& page : pageList) {
        // Starts afresh on each page, so the last section of one page may share its name with the
        // first of the next.
        std::string previous;
        for (const ParameterAssignmetChunk& slot : page) {
            if (!slot.doValidateState()) return false;
            // A slot without a section leaves previous untouched, so the sequence A, none, A is
            // still rejected as two neighbours of the same name.
            if (!slot.findProperty(&Slot::kSection)) continue;
            const std::string& section = slot.getStringValue(&Slot::kSection);
            if (!previous.empty() && previous == section)
                throw NotStandardConformException(
                    AM_formatChunkError("Two controllers with same section name \"%s\" next to each other, "
                                        "on the same page. NI really "
                                        "doesn't like that.. Death by snu snu!!",
                                        section.c_str()));
            previous = section;
        }
    }
    return true;
}

bool ControllerAssignmentChunk::readArray(const std::string& key, const MsgPackValue& array) {
    // Other keys are passed over and reported as success, so they do not stop the reading.
    if (key != ControllerAssignmetChunkProperty::kNi8.getKey()) return true;
    // Pages that are not arrays: msgpack::type_error.
    const auto pages = array.object.as<std::vector<std::vector<msgpack::object>>>();
    for (const auto& values : pages) {
        Page& page = pageList.emplace_back();
        // Slots after the eighth are dropped: a page of 10 values keeps the first 8.
        for (std::size_t i = 0; i < values.size() && i < kSlotsPerPage; ++i) {
            ParameterAssignmetChunk slot = unassignedSlot();
            slot.parseMap(MsgPackValue{values[i]});
            page.push_back(std::move(slot));
        }
    }
    return true;
}

ControllerAssignmentChunk
ControllerAssignmentChunk::build(const std::vector<AM_ControllerLayoutPage>& layout) {
    ControllerAssignmentChunk chunk;
    int p = 0;
    for (const AM_ControllerLayoutPage& layoutPage : layout) {
        // All eight slots exist from the start, so the ones the layout does not reach stay
        // "unassigned".
        Page& page = chunk.pageList.emplace_back(kSlotsPerPage, unassignedSlot());
        // Counts through all sections of the page, since they share its eight slots.
        int n = 0;
        for (const AM_ControllerLayoutPageSection& section : layoutPage.sections) {
            bool labelled = false;
            for (const AM_ControllerLayoutParameter& parameter : section.parameters) {
                // The ninth parameter of a page arrives with n at 8 and ends the whole build; the
                // pages made so far are lost with the local chunk.
                if (n > 7) {
                    AM_printMessage("Too many param on page %d, param %d", p, n);
                    throw IndexOutOfBoundsException(
                        AM_formatChunkError("Error: index %d out of bounds, only 8 params exist", n));
                }
                ParameterAssignmetChunk& slot = page[static_cast<std::size_t>(n)];
                if (parameter.info) {
                    slot.setIntValue(&Slot::kId, parameter.info->publishedIndex);
                    slot.setStringValue(&Slot::kName, parameter.name);
                    // Only the first slot with a parameter carries the section name; repeating it
                    // on the next slot would make validate throw. If a section holds an empty
                    // entry and then two parameters, slot 0 is "unset", slot 1 gets the section
                    // name and slot 2 gets none.
                    if (!labelled) {
                        slot.setStringValue(&Slot::kSection, section.name);
                        labelled = true;
                    }
                    slot.setBoolValue(&Slot::kAutoname, false);
                    slot.setBoolValue(&Slot::kVflag, false);
                    AM_printMessage("added %s to section %s on page %s", parameter.name, section.name,
                                    layoutPage.name);
                } else {
                    // An entry without a parameter still uses up a slot, which keeps the following
                    // ones at their place in the layout. It leaves labelled false, so the section
                    // name waits for the next real parameter.
                    slot.setStringValue(&Slot::kName, "unset");
                    slot.setBoolValue(&Slot::kAutoname, false);
                    slot.setBoolValue(&Slot::kVflag, false);
                    AM_printMessage("added empty controller slot section %s on page %s", section.name,
                                    layoutPage.name);
                }
                ++n;
            }
        }
        ++p;
    }
    return chunk;
}
