// The NICA chunk of an NKS file: pages of eight controller slots under the key "ni8". Pages come
// from a file (readArray) or from the engine's controller layout (build).
#pragma once

#include "presetfile/MsgPackChunk.h"
#include "presetfile/ParameterAssignmetChunk.h"

#include <vector>

struct AM_ControllerLayoutPage;

class ControllerAssignmentChunk final : public MsgPackChunk {
public:
    static constexpr std::size_t kSlotsPerPage = 8;
    using Page = std::vector<ParameterAssignmetChunk>;

    ControllerAssignmentChunk();

    // Validates, then packs {"ni8": pages}; every page is written with eight slots, a short one
    // filled with "unassigned" slots.
    std::size_t write(MsgPackStream& out) const override;
    // ValueNotSetException "no pages!" without pages; NotStandardConformException when two
    // neighbouring slots of a page name the same non-empty section.
    bool validate() const override;
    bool hasSubchunk(const std::string&) const override { return false; }
    // "ni8": appends its pages, the first eight slots of each.
    bool readArray(const std::string& key, const MsgPackValue& array) override;

    // Pages of eight slots from the engine's layout. IndexOutOfBoundsException (after a log line)
    // for a page that holds more than eight parameters and empty places.
    static ControllerAssignmentChunk build(const std::vector<AM_ControllerLayoutPage>& layout);

    std::vector<Page>& pages() { return pageList; }
    const std::vector<Page>& pages() const { return pageList; }

private:
    std::vector<Page> pageList;
};
