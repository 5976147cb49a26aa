// The data graphs in a real view manager: made from their type names, and the paste command
// reading the clipboard's text through the manager's paste session.
#include "editors/AM_View_DataGraph.h"
#include "editors/AM_View_MultiDataGraph.h"

#include "gui/EditorInitRig.h"
#include "platform/AM_ClipboardSessions.h"
#include "platform/AM_GuiClipboard.h"

#include <gtest/gtest.h>

TEST(DataGraphInManager, MadeByTypeNameAndPastingFromTheClipboard) {
    kinit::InitEditor editor;
    kinit::InitViewMan& m = *editor.manager;
    // The built-in types have to be registered first, since the controls below are created by
    // name.
    m.registerBuiltIns();
    kvm::PaintControl* top = editor.addTop(400, 300);
    AM_ViewControl* made = m.createControl("DataGraph", nullptr);
    auto* graph = dynamic_cast<AM_View_DataGraph*>(made);
    // The cast proves that the name leads to the right class and not merely to some control; the
    // assertion stops the test before a null pointer is used.
    ASSERT_NE(graph, nullptr);
    top->addChild(graph, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(graph->getBounds().width, 128.0f);
    EXPECT_EQ(graph->getBounds().height, 128.0f);
    auto* multi = dynamic_cast<AM_View_MultiDataGraph*>(m.createControl("MultiDataGraph", nullptr));
    ASSERT_NE(multi, nullptr);
    top->addChild(multi, AM_ViewControl::kAllLayers, false);
    EXPECT_EQ(multi->getBounds().width, 128.0f);

    // The session is set up over the manager's own clipboard, so text added to that clipboard
    // afterwards is what the command will read.
    m.paste = std::make_shared<AM::Paste::Session>(m.clipboard);
    auto item = std::make_shared<AM_GuiClipboard::Item>();
    // Three numbers are the fewest that the graph accepts as a pasted set.
    item->addText(23, "5\n10\n15\n");
    m.clipboard.items.push_back(item);
    // The upper 16 bits of the command carry the menu item's id, here the paste entry, so this
    // takes the path of a menu choice instead of calling pasteText directly.
    EXPECT_TRUE(graph->handleEditCommand(0, 0, 0, true, AM_View_DataGraph::kPasteId << 16 | 5, nullptr));
    EXPECT_TRUE(graph->hasPastedSet());
}
