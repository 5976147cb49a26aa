// Read-only views of whole files behind one interface: a memory-mapped file or a buffer of owned bytes.
#include "foundation/AM_FileView.h"

#include "foundation/AM_Log.h"

#include <boost/iostreams/device/mapped_file.hpp>
#include <exception>
#include <fmt/format.h>
#include <utility>

namespace AM_FileView {

// Defined here so that the header needs no Boost include.
struct FileMap::Impl::Mapping {
    boost::iostreams::mapped_file_source source;
};

FileMap::Impl::Impl() : mapping_(std::make_unique<Mapping>()) {}
// Has to stand after Mapping is defined, because unique_ptr needs the complete type to delete it.
FileMap::Impl::~Impl() = default;

bool FileMap::Impl::load(const std::filesystem::path& path) {
    try {
        mapping_->source.open(path.string());
        // Failure can show up here as an unusable mapping or as an exception below; both are
        // logged and reach the same clean-up.
        if (mapping_->source.is_open() && mapping_->source.data() && mapping_->source.size() > 0) return true;
        const std::string text =
            fmt::format("ERROR: FileMap::Impl::load {} failed - is_open() returned false.", path.string());
        AM_printMessage("%s", text);
    } catch (const std::exception& e) {
        const std::string text =
            fmt::format("ERROR: FileMap::Impl::load {} failed - {}.", path.string(), e.what());
        AM_printMessage("%s", text);
    }
    // Closing a half-usable mapping makes data() and size() answer nullptr and 0 after a failed
    // load.
    if (mapping_->source.is_open()) mapping_->source.close();
    return false;
}

const std::uint8_t* FileMap::Impl::data() const {
    // The pointer is valid only as long as the mapping stays open, that is, while the view lives.
    return mapping_->source.is_open() ? reinterpret_cast<const std::uint8_t*>(mapping_->source.data())
                                      : nullptr;
}

std::uint64_t FileMap::Impl::size() const {
    return mapping_->source.is_open() ? mapping_->source.size() : 0;
}

View open(const std::filesystem::path& path) {
    auto view = std::make_unique<FileMap::Impl>();
    // The failed view is destroyed here, so a non-empty result has at least one byte.
    if (!view->load(path)) return nullptr;
    return view;
}

View fromBytes(std::vector<std::uint8_t> bytes) {
    auto view = std::make_unique<Buffered::Impl>();
    // Moving takes over the caller's buffer without copying it again.
    view->bytes = std::move(bytes);
    return view;
}

const std::uint8_t* getData(const View& view) {
    // An empty pointer answers like a view without bytes, so callers that must tell the two apart
    // have to test the view itself.
    return view ? view->data() : nullptr;
}
std::uint64_t getSize(const View& view) {
    return view ? view->size() : 0;
}

} // namespace AM_FileView
