// The PNG decoder against chunks that declare more than an image needs: text chunks are skipped
// unread, and no chunk makes libpng allocate more than the decoder's bound, whatever its length
// field says. Allocation sizes are watched through the address sanitizer's malloc hook.
#include "graphics/AM_PngDecoder.h"

#include "graphics/AM_PixelMap.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace pngdecodertest {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk with its CRC; declared is the length field when it differs from the body's.
Bytes chunk(const char* kind, const Bytes& body, std::uint32_t declared = 0) {
    Bytes out;
    put32(out, declared != 0 ? declared : static_cast<std::uint32_t>(body.size()));
    Bytes typed(kind, kind + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    return out;
}

Bytes deflated(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return {};
    out.resize(size);
    return out;
}

// A 4 x 2 opaque red RGB image with the chunks extra between the header and the pixels.
Bytes redImage(const std::vector<Bytes>& extra) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, 4);
    put32(header, 2);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    const Bytes ihdr = chunk("IHDR", header);
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    for (const Bytes& c : extra)
        png.insert(png.end(), c.begin(), c.end());
    Bytes raw;
    for (int row = 0; row < 2; ++row) {
        raw.push_back(0);
        for (int x = 0; x < 4; ++x)
            raw.insert(raw.end(), {255, 0, 0});
    }
    const Bytes idat = chunk("IDAT", deflated(raw));
    const Bytes iend = chunk("IEND", {});
    png.insert(png.end(), idat.begin(), idat.end());
    png.insert(png.end(), iend.begin(), iend.end());
    return png;
}

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

void onMalloc(const volatile void*, std::size_t size) {
    if (!watching.load(std::memory_order_relaxed)) return;
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
void onFree(const volatile void*) {}

// The largest single allocation while decoding bytes; the decoded map, or none with error set.
struct Decoded {
    std::unique_ptr<AM_PixelMap> map;
    std::string error;
    std::size_t largestAllocation = 0;
};

Decoded decodeWatched(const Bytes& bytes) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    if (!installed) return {};
    Decoded d;
    largest = 0;
    watching = true;
    d.map.reset(AM_PngDecoder::decode(bytes.data(), bytes.size(), 2.2, d.error));
    watching = false;
    d.largestAllocation = largest;
    return d;
}

} // namespace pngdecodertest

using namespace pngdecodertest;

TEST(AM_PngDecoder, ChunksCannotMakeItAllocateTheLengthTheyDeclare) {
    if (__sanitizer_install_malloc_and_free_hooks == nullptr)
        GTEST_SKIP() << "needs the address sanitizer's malloc hook";
    // The 93-byte file: a 4 x 2 header, then a zTXt chunk that declares 1,235,764,224 bytes.
    Bytes truncated = redImage({});
    truncated.resize(33);
    const Bytes ztxt = chunk("zTXt", {'k', 0, 0, 0x78, 0x9C, 0x4B, 0x4C, 0x84, 0x01, 0x00}, 1235764224u);
    truncated.insert(truncated.end(), ztxt.begin(), ztxt.end() - 4);
    truncated.resize(93, 0);

    const Bytes big(5u << 20, 0x41);
    const struct Case {
        const char* what;
        Bytes file;
        bool decodes;
    } cases[] = {
        {"zTXt declaring 1.2 GB", truncated, false},
        {"a 5 MB tEXt chunk", redImage({chunk("tEXt", big)}), true},
        {"a 5 MB sPLT chunk", redImage({chunk("sPLT", big)}), true},
        {"a 5 MB private chunk", redImage({chunk("prVt", big)}), true},
        {"text chunks of every kind",
         redImage({chunk("tEXt", {'a', 0, 'b'}), chunk("zTXt", {'c', 0, 0, 0x78, 0x9C, 0x03, 0, 0, 0, 0, 1}),
                   chunk("iTXt", {'d', 0, 0, 0, 0, 0, 'e'})}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decodeWatched(c.file);
        EXPECT_GT(d.largestAllocation, 0u); // the hook saw libpng's own allocations
        EXPECT_LE(d.largestAllocation, AM_PngDecoder::kMaxChunkBytes);
        ASSERT_EQ(d.map != nullptr, c.decodes) << d.error;
        if (!d.map) {
            EXPECT_FALSE(d.error.empty());
            continue;
        }
        ASSERT_EQ(d.map->pixelCount(), 8u);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(d.map->bits()[i], 0xFFFF0000u) << i;
    }
}
