// A module that reads modulation sources by fixed wiring, beside its selectors: the circuit that
// runs it asks which, so that the source modules it reads run although no selector names them.
#pragma once

#include <atomic>
#include <cstdint>

class AM_SourceReader {
public:
    // Sets, in the two usage words (source s: word 0 bit s - 1 up to 23, word 1 bit s - 24 up to
    // 46), the sources the module's current settings read. Audio thread; no allocation.
    virtual void addSourcesRead(std::uint32_t words[2]) const = 0;
    // Whether addSourcesRead covers what the module's own selector parameter (local index) reads:
    // the parameter manager then leaves that selector out of the selections it counts.
    virtual bool reportsReadsOf(std::int32_t /*parameter*/) const { return false; }

    // A reader that keeps its words (set from its construction on) adds no more than them: the
    // circuit, asking every chunk, reads them without the call.
    bool keepsSourcesRead() const { return keepsWords; }
    std::uint32_t keptSourcesRead(int word) const {
        return keptWords[word & 1].load(std::memory_order_relaxed);
    }

protected:
    ~AM_SourceReader() = default;
    // The words from now on, whenever the settings they follow change (any thread).
    void keepSourcesRead(std::uint32_t word0, std::uint32_t word1) {
        keptWords[0].store(word0, std::memory_order_relaxed);
        keptWords[1].store(word1, std::memory_order_relaxed);
    }
    bool keepsWords = false;

private:
    std::atomic<std::uint32_t> keptWords[2] = {};
};
