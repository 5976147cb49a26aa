// Meta block and header lines of arbitrary bytes: every read must stay inside the view.
#include "presetfile/AM_ParserMeta.h"
#include "presetfile/AM_ParserScan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class Sink : public AM_Parser::Delegate {
public:
    explicit Sink(bool marker) : marker_(marker) {}
    void onFavourite(int) override {}
    void onKey(std::string_view k) override { touched_ += k.size(); }
    void onSubCategory(std::string_view k, std::string_view g, std::string_view s) override {
        touched_ += k.size() + g.size() + s.size();
    }
    void onValue(std::string_view k, std::string_view g, std::string_view v, std::string_view s,
                 int) override {
        // Touch every byte so an out-of-view span trips the sanitizer.
        for (char c : v)
            touched_ += static_cast<unsigned char>(c);
        touched_ += k.size() + g.size() + s.size();
    }
    void onEnd() override {}
    bool groupsEachValue() const override { return marker_; }
    bool needsMetaMarker() const override { return marker_; }
    void onHiddenCategories(int) override {}

private:
    bool marker_;
    std::size_t touched_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact copy without a terminating zero, like a mapped view.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    const std::string_view text(bytes.get(), size);
    Sink withMarker(true), without(false);
    AM_Parser::parseMeta(text, withMarker);
    AM_Parser::parseMeta(text, without);
    std::string module, product;
    AM_Parser::readHeaderLines(text, module, product);
    AM_Parser::scanPresetText("x.vkp", text, "Korvane", "ENV1", true, true);
    return 0;
}
