// Encoder and decoder of the data section text. Both report to standard output, not to the log:
// the reader calls the decoder for every preset and its complaints belong to the console.
#include "presetfile/AM_DataCodec.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// Packs binary blocks into printable text and unpacks them again. The text is '?', a header
// listing ten four-byte words and 26 single bytes, '!', the items, '=' and a decimal checksum. The
// encoder picks frequent words and bytes for the header, then writes one letter for a listed
// entry, two nibble letters for other bytes, and a number for further repeats. The decoder
// verifies the checksum before writing output, rebuilds both tables from the header and expands
// the items. A letter means a position in the header, so the order there is part of the format.
constexpr int kWordSlots = 10;
// One slot per letter 'A' to 'Z', as the ten word slots take 'q' to 'z'. Changing either count
// breaks the letter ranges used on both sides.
constexpr int kByteSlots = 26;
constexpr int kColumns = 64;
// Fifteen digits keep the repeat count below 10^15, so multiplying it by an item size of 4 cannot
// overflow 64 bits.
constexpr int kMaxRepeatDigits = 15;

// Writes characters with a line feed after every 64th one and keeps the checksum.
class ColumnWriter {
public:
    explicit ColumnWriter(char* out) : out_(out) {}
    void put(char c) {
        out_[written_++] = c;
        // Line feeds are stored directly by put and never reach the sum, and closed_ keeps the
        // checksum's own digits out of it. The decoder skips blanks to arrive at the same total.
        if (static_cast<unsigned char>(c) > 0x20 && c != '=' && !closed_)
            sum_ += static_cast<unsigned char>(c);
        if (c == '=') closed_ = true;
        if (++column_ == kColumns) {
            out_[written_++] = '\n';
            column_ = 0;
        }
    }
    // High nibble first, 'a' for 0 up to 'p' for 15: 0x3F becomes "dp".
    void putNibbles(std::uint8_t byte) {
        put(static_cast<char>('a' + (byte >> 4)));
        put(static_cast<char>('a' + (byte & 15)));
    }
    void putNumber(std::uint64_t value) {
        char digits[24];
        int n = 0;
        // Digits come out lowest first and are written back in reverse. The do loop makes zero
        // print as "0".
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            put(digits[--n]);
    }
    std::uint64_t sum() const { return sum_; }
    int written() const { return static_cast<int>(written_); }

private:
    char* out_;
    std::size_t written_ = 0;
    int column_ = 0;
    std::uint64_t sum_ = 0;
    bool closed_ = false;
};

// A count of 0 marks an unused slot. Its four zero bytes still go into the header and can still
// match zero data.
struct WordSlot {
    std::uint8_t bytes[4] = {};
    std::uint32_t count = 0;
};

// Copying avoids an unaligned read. The value serves only as a map key, so the machine's byte
// order does not affect the text.
std::uint32_t loadWord(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Fills the slots with the most frequent words at offsets divisible by 4, sorted by falling count.
// Up to three trailing bytes are not looked at.
void chooseWords(const std::uint8_t* data, std::size_t length, WordSlot (&slots)[kWordSlots]) {
    const std::size_t words = length / 4;
    // Counting every occurrence, then inserting in first-occurrence order, gives the same list as
    // counting each new word over the words after it.
    std::unordered_map<std::uint32_t, std::uint32_t> counts;
    for (std::size_t i = 0; i < words; ++i)
        ++counts[loadWord(data + i * 4)];
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint8_t* p = data + i * 4;
        // Four equal bytes are left to the byte runs, which already store them as one item with a
        // repeat number.
        if (p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) continue;
        auto it = counts.find(loadWord(p));
        if (it == counts.end() || it->second == 0) continue; // counted already
        const std::uint32_t count = it->second;
        it->second = 0;
        int at = kWordSlots;
        // The strict comparison places a word behind those of equal count, so ties keep the order
        // of first occurrence.
        while (at > 0 && slots[at - 1].count < count)
            --at;
        if (at == kWordSlots) continue;
        for (int j = kWordSlots - 1; j > at; --j)
            slots[j] = slots[j - 1];
        std::memcpy(slots[at].bytes, p, 4);
        slots[at].count = count;
    }
}

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

// Worst case is two letters per byte plus header, checksum and line feeds: for 100 bytes 394
// characters, then 6 line feeds and 1 spare, 401 in all.
std::size_t AM_encodedBinaryChunkBound(std::size_t length) {
    const std::size_t chars = 2 * length + 1 + kWordSlots * 9 + kByteSlots * 3 + 1 + 24;
    return chars + chars / kColumns + 1;
}

// The caller must supply a buffer of AM_encodedBinaryChunkBound(lengthIn) bytes. No terminating
// zero is written; the result is the character count including line feeds. Null data or a length
// of zero or less still gives a full header and checksum.
int AM_encodeBinaryChunk(char* out, const void* dataIn, int lengthIn) {
    const auto* data = static_cast<const std::uint8_t*>(dataIn);
    const std::size_t length = lengthIn > 0 && data != nullptr ? static_cast<std::size_t>(lengthIn) : 0;

    WordSlot slots[kWordSlots];
    chooseWords(data, length, slots);

    // Counts runs, not bytes, since a run costs one item however long it is: 5 5 5 7 5 counts two
    // for 5 and one for 7.
    std::uint32_t runs[256] = {};
    for (std::size_t i = 0; i < length; ++i)
        if (i == 0 || data[i] != data[i - 1]) ++runs[data[i]];

    ColumnWriter w(out);
    w.put('?');
    for (const WordSlot& s : slots) {
        for (std::uint8_t b : s.bytes)
            w.putNibbles(b);
        w.put(':');
        // Bytes that a word item will produce are no longer runs of their own. May wrap below
        // zero on purpose: the unsigned order then ranks that byte first, as stored files expect.
        runs[s.bytes[0]] -= s.count;
        for (int i = 1; i < 4; ++i)
            if (s.bytes[i] != s.bytes[i - 1]) runs[s.bytes[i]] -= s.count;
    }

    // Stable order by run count, largest first.
    std::uint8_t order[256];
    for (int i = 0; i < 256; ++i)
        order[i] = static_cast<std::uint8_t>(i);
    // Only a strictly smaller count is swapped, so bytes with equal counts stay in ascending order
    // and the header is reproducible.
    for (int pass = 0; pass < 255; ++pass) {
        bool swapped = false;
        for (int i = 0; i < 255 - pass; ++i) {
            if (runs[order[i]] < runs[order[i + 1]]) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
    int letterOf[256];
    for (int& l : letterOf)
        l = -1;
    for (int i = 0; i < kByteSlots; ++i) {
        letterOf[order[i]] = i;
        if (i > 0) w.put(':');
        w.putNibbles(order[i]);
    }
    w.put('!');

    // With any other length the body holds byte items only, though the header still lists the
    // words. A word may match at any offset, not just at multiples of 4.
    const bool wordsAllowed = length % 4 == 0;
    std::size_t p = 0;
    int previous = -1;
    std::uint64_t pending = 0;
    while (p < length) {
        int slot = -1;
        if (wordsAllowed && length - p >= 4) {
            for (int s = 0; s < kWordSlots; ++s) {
                if (std::memcmp(data + p, slots[s].bytes, 4) == 0) {
                    slot = s;
                    break;
                }
            }
        }
        if (slot >= 0) {
            // The number belongs to the item written before it, so it must go out before the next
            // item's letter.
            if (pending > 0) w.putNumber(pending);
            w.put(static_cast<char>('q' + slot));
            std::uint64_t r = 0;
            p += 4;
            // Counts the repeats after the first word: three copies of the word in slot 0 become
            // "q2".
            while (length - p >= 4 && std::memcmp(data + p, slots[slot].bytes, 4) == 0) {
                ++r;
                p += 4;
            }
            if (r > 0) w.putNumber(r);
            // Forgetting the last byte makes the next one start its own item; otherwise its repeat
            // would be added to the word's.
            previous = -1;
            pending = 0;
            continue;
        }
        const std::uint8_t v = data[p];
        if (v == previous) {
            ++pending;
        } else {
            if (pending > 0) w.putNumber(pending);
            pending = 0;
            previous = v;
            if (letterOf[v] >= 0)
                w.put(static_cast<char>('A' + letterOf[v]));
            else
                w.putNibbles(v);
        }
        ++p;
    }
    if (pending > 0) w.putNumber(pending);
    const std::uint64_t sum = w.sum();
    w.put('=');
    w.putNumber(sum);
    return w.written();
}

// Text before the first '?' is skipped. With a null outVoid nothing is written but the size is
// still counted, and maxBytes applies all the same. After a failure in the items, *produced holds
// the bytes expanded so far.
bool AM_decodeBinaryChunk(void* outVoid, std::string_view text, std::size_t maxBytes, std::size_t* produced) {
    auto* out = static_cast<std::uint8_t*>(outVoid);
    std::size_t expanded = 0;
    if (produced) *produced = 0;

    const std::size_t start = text.find('?');
    if (start == std::string_view::npos) return false;
    const std::size_t end = text.size();

    // Checksum over everything printable from the '?' up to the first '='.
    std::uint64_t sum = 0;
    std::size_t eq = start;
    for (; eq < end && text[eq] != '='; ++eq)
        if (!isBlank(text[eq])) sum += static_cast<unsigned char>(text[eq]);
    if (eq == end) return false;
    {
        char digits[24];
        const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, sum).ptr - digits);
        std::size_t q = eq + 1;
        bool same = true;
        for (int i = 0; i < n && same; ++i) {
            // Blanks are skipped because a line feed can split the number, but a zero byte stops
            // the comparison.
            while (q < end && isBlank(text[q]) && text[q] != '\0')
                ++q;
            same = q < end && text[q] == digits[i];
            ++q;
        }
        if (same) {
            // The stored number must end where ours ends.
            while (q < end && isBlank(text[q]) && text[q] != '\0')
                ++q;
            // Without this a computed 123 would accept a stored 1234.
            same = !(q < end && text[q] >= '0' && text[q] <= '9');
        }
        if (!same) {
            std::printf("Checksum mismatch: %d\n", static_cast<int>(sum));
            return false;
        }
    }

    // Header: nibble groups separated by any other character, ended by '!'.
    std::uint8_t words[kWordSlots][4] = {};
    std::uint8_t bytes[kByteSlots] = {};
    int wordCount = 0;
    int byteCount = 0;
    std::uint8_t acc[8] = {};
    int nibbles = 0;
    std::size_t p = start + 1;
    for (;;) {
        if (p >= eq) {
            std::printf("reached EOF too early!\n");
            return false;
        }
        const char c = text[p++];
        if (isBlank(c)) continue;
        if (c >= 'a' && c <= 'p') {
            // A sixteenth nibble is refused, which keeps the index into acc at 7 or below.
            if (nibbles == 15) return false;
            const int v = c - 'a';
            if (nibbles % 2 == 0)
                acc[nibbles / 2] = static_cast<std::uint8_t>(v << 4);
            else
                acc[nibbles / 2] = static_cast<std::uint8_t>(acc[nibbles / 2] | v);
            ++nibbles;
            continue;
        }
        // The length of a group decides its kind: 8 nibbles make a word, 2 a byte, and other
        // lengths are dropped. Entries the header leaves out stay zero.
        if (nibbles == 8) {
            if (wordCount == kWordSlots) {
                std::printf("more than 10 reference longs!\n");
                return false;
            }
            std::memcpy(words[wordCount++], acc, 4);
        } else if (nibbles == 2) {
            if (byteCount == kByteSlots) {
                std::printf("more than 26 reference bytes!\n");
                return false;
            }
            bytes[byteCount++] = acc[0];
        }
        nibbles = 0;
        // Tested after the group is stored, because '!' also ends the last byte entry.
        if (c == '!') break;
    }

    auto emit = [&](const std::uint8_t* item, std::size_t itemSize, std::uint64_t times) -> bool {
        const std::uint64_t total = static_cast<std::uint64_t>(itemSize) * times;
        // Testing expanded first keeps the subtraction from wrapping. An item that does not fit is
        // refused whole: with 8 of 10 bytes used, a word writes nothing.
        if (times == 0 || total / times != itemSize || expanded > maxBytes || total > maxBytes - expanded) {
            std::printf("BUG! - bytesExpanded > maxBytes %d : %d at %d of %d/n",
                        static_cast<int>(expanded + (total < maxBytes ? total : maxBytes)),
                        static_cast<int>(maxBytes), static_cast<int>(p), static_cast<int>(end));
            return false;
        }
        if (out) {
            for (std::uint64_t t = 0; t < times; ++t) {
                std::memcpy(out + expanded, item, itemSize);
                expanded += itemSize;
            }
        } else {
            expanded += static_cast<std::size_t>(total);
        }
        if (produced) *produced = expanded;
        return true;
    };

    while (p < eq) {
        const char c = text[p++];
        if (isBlank(c)) continue;
        // Digits belonging to an item are consumed below, so one seen here has no item before it
        // or exceeds the 15 digit limit.
        if (static_cast<unsigned char>(c) <= '@') {
            std::printf("BUG! - Number identifier omitted by previous action/n");
            return false;
        }
        std::uint8_t item[4];
        std::size_t itemSize = 0;
        if (c >= 'A' && c <= 'Z') {
            item[0] = bytes[c - 'A'];
            itemSize = 1;
        } else if (c >= 'a' && c <= 'p') {
            // The column break can fall between the two letters of a byte.
            while (p < eq && isBlank(text[p]))
                ++p;
            if (p >= eq) {
                std::printf("reached EOF too early!\n");
                return false;
            }
            const char low = text[p++];
            // Subtracting 1 maps 'a' (0x61) to 0 and 'p' (0x70) to 15, so "dp" gives 0x3F.
            item[0] =
                static_cast<std::uint8_t>(((c - 'a') << 4) | ((static_cast<unsigned char>(low) - 1) & 15));
            itemSize = 1;
        } else if (c >= 'q' && c <= 'z') {
            std::memcpy(item, words[c - 'q'], 4);
            itemSize = 4;
        } else {
            continue; // '[' to '`', '{' and above carry nothing
        }
        std::uint64_t repeats = 0;
        int digits = 0;
        while (p < eq && digits < kMaxRepeatDigits) {
            if (isBlank(text[p])) {
                ++p;
                continue;
            }
            if (text[p] < '0' || text[p] > '9') break;
            repeats = repeats * 10 + static_cast<std::uint64_t>(text[p++] - '0');
            ++digits;
        }
        // The number counts extra copies: "A2" expands to three bytes, a bare "A" to one.
        if (!emit(item, itemSize, repeats + 1)) return false;
    }
    // The items ended at the '=': the block is whole.
    std::printf("EEEK! - We've read '?' at %d of %d/n", static_cast<int>(eq), static_cast<int>(end));
    return true;
}

// The text must end in a zero byte. A maxBytes of zero or less leaves no room, so only a block
// without items succeeds.
bool AM_decodeBinaryChunk(void* out, const char* text, int maxBytes) {
    if (text == nullptr) return false;
    return AM_decodeBinaryChunk(out, std::string_view(text),
                                maxBytes > 0 ? static_cast<std::size_t>(maxBytes) : 0, nullptr);
}
