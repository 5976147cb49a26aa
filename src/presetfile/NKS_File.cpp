// Reading and writing NKS preset files: a RIFF container of form "NIKS" with the chunks NISI, NICA,
// PLID and PCHK, through libgig's RIFF module, checked for the NKS layout.
#include "presetfile/NKS_File.h"

#include "foundation/AM_FileView.h"
#include "presetfile/AM_Exception.h"
#include "presetfile/MsgPackStream.h"
#include "presetfile/NKS_Data.h"

#include <RIFF.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {
// libgig's chunk ids: the four bytes as a little-endian word.
constexpr std::uint32_t nksChunkId(const char (&id)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24;
}

constexpr std::uint32_t kNiks = nksChunkId("NIKS");
constexpr std::uint32_t kNisi = nksChunkId("NISI");
constexpr std::uint32_t kNica = nksChunkId("NICA");
constexpr std::uint32_t kPlid = nksChunkId("PLID");
constexpr std::uint32_t kPchk = nksChunkId("PCHK");
constexpr std::uint32_t kVersionSize = 4;

std::uint32_t readLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void writeLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A chunk id fit for a message: unprintable bytes as '?'.
std::string printableId(const std::uint8_t* id) {
    std::string text(reinterpret_cast<const char*>(id), 4);
    for (char& c : text)
        if (c < 0x20 || c > 0x7e) c = '?';
    return text;
}

// libgig trusts the RIFF header: a size beyond the end of the file makes it walk phantom chunks
// and allocate by their claimed sizes, and a chunk past the end loads as null. So the header and
// every chunk header of an existing file are checked against the file before libgig loads the list.
void checkNksLayout(RIFF::File* file) {
    if (file->IsNew()) return;
    const std::string path = file->GetFileName();
    const AM_FileView::View view = AM_FileView::open(std::filesystem::u8path(path));
    const std::uint8_t* bytes = AM_FileView::getData(view);
    const std::uint64_t fileSize = AM_FileView::getSize(view);
    if (!bytes || fileSize < 12) throw FormatException("Not a NKS file");
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "NIKS", 4) != 0)
        throw FormatException("Not a NKS file");
    const std::uint64_t riffSize = readLe32(bytes + 4);
    if (riffSize < 4 || riffSize > fileSize - 8)
        throw FormatException(AM_formatChunkError(
            "Broken NKS file (RIFF size %llu does not fit the file of %llu bytes)",
            static_cast<unsigned long long>(riffSize), static_cast<unsigned long long>(fileSize)));
    const std::uint64_t end = 8 + riffSize;
    std::uint64_t pos = 12;
    while (pos < end) {
        if (end - pos < 8)
            throw FormatException(AM_formatChunkError(
                "Broken NKS file (chunk header at offset %llu runs past the end of the RIFF data)",
                static_cast<unsigned long long>(pos)));
        const std::uint64_t size = readLe32(bytes + pos + 4);
        if (size > end - pos - 8)
            throw FormatException(AM_formatChunkError(
                "Broken NKS file (chunk \"%s\" at offset %llu claims %llu bytes, only %llu remain)",
                printableId(bytes + pos).c_str(), static_cast<unsigned long long>(pos),
                static_cast<unsigned long long>(size), static_cast<unsigned long long>(end - pos - 8)));
        // A list chunk starts with its own 4-byte type, which libgig reads on loading.
        if (std::memcmp(bytes + pos, "LIST", 4) == 0 && size < 4)
            throw FormatException(
                AM_formatChunkError("Broken NKS file (LIST chunk at offset %llu without its type)",
                                    static_cast<unsigned long long>(pos)));
        pos += 8 + size + (size & 1);
    }
}

RIFF::Chunk* findChunk(RIFF::File* file, std::uint32_t id, const char* name) {
    RIFF::Chunk* chunk = file->GetSubChunk(id);
    if (!chunk) throw FormatException(AM_formatChunkError("Broken NKS file (missing %s chunk)", name));
    return chunk;
}

// The chunk's data, at least kVersionSize bytes of it.
const std::uint8_t* loadChunk(RIFF::Chunk* chunk, const char* name) {
    if (chunk->GetSize() < kVersionSize)
        throw FormatException(
            AM_formatChunkError("Broken NKS file (%s chunk of %llu bytes is shorter than its version)", name,
                                static_cast<unsigned long long>(chunk->GetSize())));
    const void* data = chunk->LoadChunkData();
    if (!data) throw FormatException(AM_formatChunkError("Broken NKS file (%s chunk cannot be read)", name));
    return static_cast<const std::uint8_t*>(data);
}

void readMsgPackChunk(RIFF::File* file, std::uint32_t id, const char* name, std::uint32_t& version,
                      MsgPackChunk& target, MsgPackStream& stream) {
    RIFF::Chunk* chunk = findChunk(file, id, name);
    const std::uint8_t* bytes = loadChunk(chunk, name);
    const std::size_t payload = static_cast<std::size_t>(chunk->GetSize() - kVersionSize);
    stream.write(reinterpret_cast<const char*>(bytes + kVersionSize), payload);
    version = readLe32(bytes);
    chunk->ReleaseChunkData();
    target.read(stream, payload); // the validation's answer is not used; its exceptions stop the read
    stream.clear();
}

// Resizes the chunk to the payload plus its version word and fills it.
void storeChunk(RIFF::Chunk* chunk, const char* name, std::uint32_t version, const char* payload,
                std::size_t size) {
    chunk->Resize(size + kVersionSize);
    auto* bytes = static_cast<std::uint8_t*>(chunk->LoadChunkData());
    if (!bytes) throw FormatException(AM_formatChunkError("Broken NKS file (%s chunk cannot be read)", name));
    writeLe32(bytes, version);
    if (size > 0) std::memcpy(bytes + kVersionSize, payload, size);
}

void writeMsgPackChunk(RIFF::File* file, std::uint32_t id, const char* name, std::uint32_t version,
                       const MsgPackChunk& source, MsgPackStream& stream) {
    RIFF::Chunk* chunk = findChunk(file, id, name);
    source.write(stream);
    storeChunk(chunk, name, version, stream.data(), stream.size());
    stream.clear();
}

// A RIFF::Exception with a finished text: the library's own constructor takes a printf format.
struct NksSaveException : RIFF::Exception {
    explicit NksSaveException(std::string text) { Message = std::move(text); }
};

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = target;
    temporary += ".tmp" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(counter++);
    return temporary;
}

void syncFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

NKS_File::NKS_File(RIFF::File* file, NKS_Data* data) : file(file), data(data) {
    if (!file) throw NullPointerException("NULL pointer reference to RIFF::File object");
    if (!data) throw NullPointerException("NULL pointer reference to NKS_Data object");
    if (file->GetListType() != kNiks) throw FormatException("Not a NKS file");
}

NKS_File::~NKS_File() = default;

void NKS_File::checkLayoutOnce() {
    if (layoutChecked) return;
    checkNksLayout(file);
    layoutChecked = true;
}

void NKS_File::checkForm(RIFF::File* file) {
    if (!file) throw NullPointerException("NULL pointer reference to RIFF::File object");
    if (file->GetListType() != kNiks) throw FormatException("Not a NKS file");
    checkNksLayout(file);
    for (std::uint32_t id : {kNisi, kNica, kPlid, kPchk})
        if (!file->GetSubChunk(id)) file->AddSubChunk(id, 1);
}

void NKS_File::read() {
    checkLayoutOnce();
    MsgPackStream stream;
    readMsgPackChunk(file, kNisi, "NISI", soundInfoVersion, data->soundInfo(), stream);
    try {
        readMsgPackChunk(file, kNica, "NICA", controllerAssignmentVersion, data->controllerAssignments(),
                         stream);
    } catch (const ValueNotSetException&) {
        // The chunk's only check beyond its parse is that it holds pages.
        if (!pagesOptional || !data->controllerAssignments().pages().empty()) throw;
        stream.clear();
    }
    readMsgPackChunk(file, kPlid, "PLID", pluginInfoVersion, data->pluginInfo(), stream);
    RIFF::Chunk* chunk = findChunk(file, kPchk, "PCHK");
    const std::uint8_t* bytes = loadChunk(chunk, "PCHK");
    presetDataVersion = readLe32(bytes);
    data->setPresetData(bytes + kVersionSize, static_cast<std::size_t>(chunk->GetSize() - kVersionSize));
    chunk->ReleaseChunkData();
}

void NKS_File::write(const std::string& path) {
    checkLayoutOnce();
    MsgPackStream stream;
    writeMsgPackChunk(file, kNisi, "NISI", soundInfoVersion, data->soundInfo(), stream);
    if (pagesOptional && data->controllerAssignments().pages().empty()) {
        static constexpr char kNoPages[] = {'\x81', '\xa3', 'n', 'i', '8', '\x90'}; // {"ni8": []}
        storeChunk(findChunk(file, kNica, "NICA"), "NICA", controllerAssignmentVersion, kNoPages,
                   sizeof kNoPages);
    } else {
        writeMsgPackChunk(file, kNica, "NICA", controllerAssignmentVersion, data->controllerAssignments(),
                          stream);
    }
    writeMsgPackChunk(file, kPlid, "PLID", pluginInfoVersion, data->pluginInfo(), stream);
    RIFF::Chunk* chunk = findChunk(file, kPchk, "PCHK");
    storeChunk(chunk, "PCHK", presetDataVersion, reinterpret_cast<const char*>(data->getPresetData()),
               data->getPresetDataLength());

    // libgig truncates its target and writes it in place: a failure half way would destroy the
    // file being replaced. So it saves beside it, and the finished file is renamed over it.
    const std::filesystem::path target = std::filesystem::u8path(path);
    const std::filesystem::path temporary = temporaryBeside(target);
    std::error_code ec;
    try {
        file->Save(temporary.string());
    } catch (...) {
        std::filesystem::remove(temporary, ec);
        throw;
    }
    syncFile(temporary);
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw NksSaveException("Could not replace " + path + ": " + ec.message());
    }
    // libgig reopens its file by name: it must know the saved file by its final one.
    file->SetFileName(target.string());
}
