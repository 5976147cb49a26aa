// The NISI chunk of an NKS file: the sound's name, author, vendor and device type as scalars, and its
// bank chain, types and modes as string lists, read, validated and packed.
#include "presetfile/SoundInfoChunk.h"

#include "foundation/AM_Log.h"
#include "presetfile/AM_Exception.h"
#include "presetfile/MsgPackValue.h"
#include "presetfile/NKS_ChunkProperties.h"

namespace {
// The array header states the element count up front, so exactly that many strings must follow.
void packStrings(MsgPackPacker& packer, const std::vector<std::string>& list) {
    packer.pack_array(static_cast<std::uint32_t>(list.size()));
    for (const std::string& s : list)
        AM_packString(packer, s);
}

// Non-string elements: msgpack::type_error.
void appendStrings(std::vector<std::string>& list, const msgpack::object& array) {
    // Appends, so a key read twice adds to the list. The caller must already have checked that the
    // object is an array; elements before a failing one stay in the list.
    for (std::uint32_t i = 0; i < array.via.array.size; ++i)
        list.push_back(array.via.array.ptr[i].as<std::string>());
}
} // namespace

SoundInfoChunk::SoundInfoChunk() : MsgPackChunk(SoundInfoChunkProperty::kModes) {}

std::size_t SoundInfoChunk::write(MsgPackStream& out) const {
    // Comes before any packing, so a throw here leaves out untouched.
    doValidateState();
    const std::size_t before = out.size();
    MsgPackPacker packer(out);
    // Must equal the pairs written below, or a reader loses its place: three scalars plus a bank
    // and modes but no types give 5. Empty lists are left out, key included.
    const std::size_t count = getProperties().size() + (bank.empty() ? 0 : 1) + (typeList.empty() ? 0 : 1) +
                              (modeList.empty() ? 0 : 1);
    packer.pack_map(static_cast<std::uint32_t>(count));
    writeMap(out);
    if (!bank.empty()) {
        AM_packString(packer, SoundInfoChunkProperty::kBankchain.getKey());
        packStrings(packer, bank);
    }
    if (!typeList.empty()) {
        AM_packString(packer, SoundInfoChunkProperty::kTypes.getKey());
        // Types are an array of arrays, one inner array per entry.
        packer.pack_array(static_cast<std::uint32_t>(typeList.size()));
        for (const TypeEntry& entry : typeList)
            packStrings(packer, entry);
    }
    if (!modeList.empty()) {
        AM_packString(packer, SoundInfoChunkProperty::kModes.getKey());
        packStrings(packer, modeList);
    }
    return out.size() - before;
}

bool SoundInfoChunk::validate() const {
    // An empty first entry counts as no bank; later entries are not checked. Failure is an
    // exception, never a false return.
    if (bank.empty() || bank.front().empty())
        throw ValueNotSetException("bankChain has to have at least one entry\n");
    return true;
}

bool SoundInfoChunk::readArray(const std::string& key, const MsgPackValue& array) {
    const msgpack::object& o = array.object;
    // Checked before via.array is read, since via is a union.
    if (o.type != msgpack::type::ARRAY) throw msgpack::type_error();
    if (key == SoundInfoChunkProperty::kBankchain.getKey()) {
        appendStrings(bank, o);
    } else if (key == SoundInfoChunkProperty::kModes.getKey()) {
        appendStrings(modeList, o);
    } else if (key == SoundInfoChunkProperty::kTypes.getKey()) {
        for (std::uint32_t i = 0; i < o.via.array.size; ++i) {
            const msgpack::object& inner = o.via.array.ptr[i];
            if (inner.type != msgpack::type::ARRAY) throw msgpack::type_error();
            TypeEntry entry;
            // Keeps at most type and sub-type; further elements are skipped unread.
            for (std::uint32_t j = 0; j < inner.via.array.size && j < 2; ++j)
                entry.push_back(inner.via.array.ptr[j].as<std::string>());
            typeList.push_back(std::move(entry));
        }
    } else {
        AM_printMessage("Error: unexpected array, key %s", key);
        return false;
    }
    return true;
}
