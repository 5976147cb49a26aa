// The tag filter's two costs: the full rebuild of its content for a tag model of 400 tags (20
// categories of 10 tags, 100 features, 60 character tags, 40 marks), and one click on a category
// (its state update plus the sub-category and chosen-tags lines the next layout pass rebuilds).
// A click must cost far less than a rebuild: only the clicked category's lines are made anew.
#include "browserviews/AM_View_TagFilter.h"
#include "browserviews/TagModelFixture.h"
#include "layout/AM_LayoutLineFlow.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// 20 sub-groups of 9 tags plus their own (200), 100 features, 60 character tags, 40 marks.
std::string tagFilterBenchDefinition() {
    std::string text = "Favourites: 40\nCategories:\n'";
    for (int g = 0; g < 20; ++g) {
        text += "Group" + std::to_string(g) + ":";
        for (int t = 0; t < 9; ++t)
            text += " G" + std::to_string(g) + "T" + std::to_string(t) + (t < 8 ? "," : "");
        text += g < 19 ? ",\n" : "'\n\n";
    }
    text += "Features:\n'";
    for (int f = 0; f < 100; ++f)
        text += (f ? ", Feature " : "Feature ") + std::to_string(f);
    text += "'\n\nCharacter:\n'";
    for (int c = 0; c < 60; ++c)
        text += (c ? ", Char " : "Char ") + std::to_string(c);
    return text + "'\n";
}

class TagFilterBenchView : public AM_View_TagFilter {
public:
    TagFilterBenchView(AM_IViewMan* manager, const AM_Rect& rect) : AM_View_TagFilter(manager, rect) {}
    AM_Context* drawingContext() override { return &measure; }
    AM_AGG_Context measure{64, 64};
};

struct TagFilterBench {
    kbv::TagModelFixture fx{tagFilterBenchDefinition()};
    TagFilterBenchView* filter = fx.views.add<TagFilterBenchView>({0, 0, 300, 2000});
};

void BM_TagFilterRebuild400Tags(benchmark::State& state) {
    TagFilterBench b;
    for (auto _ : state) {
        b.filter->rebuild();
        benchmark::DoNotOptimize(b.filter->contentStack());
    }
}
BENCHMARK(BM_TagFilterRebuild400Tags)->Unit(benchmark::kMicrosecond);

void BM_TagFilterCategoryClick(benchmark::State& state) {
    TagFilterBench b;
    auto* first = dynamic_cast<AM_StateButton::Control*>(b.filter->getCategoryLine()->getFirstChildControl());
    for (auto _ : state) {
        // Each click focuses or unfocuses the category; the layout pass rebuilds its lines.
        first->mouseDown(first->getBounds().x + 1, first->getBounds().y + 1, 0);
        b.filter->layoutTick();
    }
}
BENCHMARK(BM_TagFilterCategoryClick)->Unit(benchmark::kMicrosecond);

} // namespace
