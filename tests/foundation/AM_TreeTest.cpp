#include "foundation/AM_Tree.h"

#include "foundation/AM_ObjectHost.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A named node that notes its destruction.
class Node : public AM_Tree {
public:
    explicit Node(std::string n, std::vector<std::string>* deaths = nullptr)
        : name(std::move(n)), deathLog(deaths) {}
    ~Node() override {
        if (deathLog) deathLog->push_back(name);
    }
    const char* getName() const override { return name.c_str(); }

private:
    std::string name;
    std::vector<std::string>* deathLog;
};

std::string nameOf(const AM_Tree* node) {
    return node ? node->getName() : "<none>";
}

// The chain of children, as "A B C", checking every back link on the way.
std::string children(const AM_Tree* parent) {
    std::string out;
    const AM_Tree* prev = nullptr;
    for (const AM_Tree* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
        EXPECT_EQ(c->getPrevSibling(), prev) << c->getName();
        EXPECT_EQ(c->getParent(), parent) << c->getName();
        out += (out.empty() ? "" : " ") + std::string(c->getName());
        prev = c;
    }
    return out;
}

// root
// +- A
// |  +- A1
// |  +- A2
// +- B
// +- C
//    +- C1 ("Osc2")
struct Fixture {
    Node* root = new Node("root");
    Node* a = new Node("A");
    Node* a1 = new Node("A1");
    Node* a2 = new Node("A2");
    Node* b = new Node("B");
    Node* c = new Node("C");
    Node* osc = new Node("Osc2");
    Fixture() {
        root->addChild(a);
        root->addChild(b);
        root->addChild(c);
        a->addChild(a1);
        a->addChild(a2);
        c->addChild(osc);
    }
    ~Fixture() { delete root; }
};

} // namespace

TEST(AM_Tree, AddChildBuildsALinkedChainUnderTheParent) {
    Fixture f;
    EXPECT_STREQ(AM_Tree().getName(), "Tree Object");
    EXPECT_EQ(f.b->countChildren(), 0u);
    EXPECT_EQ(f.root->countChildren(), 3u);
    EXPECT_EQ(children(f.root), "A B C");
    EXPECT_EQ(children(f.a), "A1 A2");
    EXPECT_EQ(f.osc->getRoot(), f.root);
    EXPECT_EQ(f.c->getRoot(), f.root);

    // A top-level forest: the root is its first node.
    Node* second = new Node("second");
    f.root->appendSibling(second);
    EXPECT_EQ(second->getRoot(), f.root);
    EXPECT_EQ(second->getParent(), nullptr);
}

TEST(AM_Tree, FindByNameSearchesPreOrderOverSubtreeAndFollowingSiblings) {
    Fixture f;
    f.a2->addChild(new Node("dup")); // reached before C's "dup" in pre-order
    f.c->addChild(new Node("dup"));
    struct Case {
        AM_Tree* start;
        const char* name;
        AM_Tree* expected;
    };
    const Case cases[] = {
        {f.root, "root", f.root}, // the node itself before its children
        {f.root, "A2", f.a2},
        {f.root, "dup", f.a2->getFirstChild()},
        {f.a, "B", f.b},          // a following sibling
        {f.a, "Osc2", f.osc},     // inside a following sibling's subtree
        {f.b, "A", nullptr},      // earlier siblings are never visited
        {f.a1, "root", nullptr},  // nor the parent
        {f.root, "a2", nullptr},  // case-sensitive
        {f.root, "Osc", nullptr}, // exact
        {f.root, nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.start->findByName(c.name), c.expected)
            << "from " << nameOf(c.start) << " for " << (c.name ? c.name : "null");
}

TEST(AM_Tree, FindByNamePrefixComparesTheFirstCharacters) {
    Fixture f;
    Node* os = new Node("Os");
    f.b->addChild(os);
    struct Case {
        AM_Tree* start;
        const char* text;
        std::size_t length;
        AM_Tree* expected;
    };
    const Case cases[] = {
        {f.root, "Osc", 0, f.osc}, // 0 means the whole text: Os does not match, Osc2 does
        {f.root, "Osc", 2, os},    // Os comes first in pre-order
        {f.root, "A2xyz", 2, f.a2}, {f.root, "Os", 5, os}, // the comparison stops at the end of both texts
        {f.b, "", 0, f.b},                                 // an empty text matches where the search starts
        {f.c, "A", 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.start->findByNamePrefix(c.text, c.length), c.expected) << c.text << " / " << c.length;
}

TEST(AM_Tree, MoveToFirstKeepsTheOthersInOrder) {
    struct Case {
        const char* moved;
        const char* expected;
    };
    const Case cases[] = {
        {"A", "A B C D"},
        {"C", "C A B D"},
        {"D", "D A B C"},
    };
    for (const Case& c : cases) {
        Node parent("P");
        for (const char* n : {"A", "B", "C", "D"})
            parent.addChild(new Node(n));
        parent.findByName(c.moved)->moveToFirst();
        EXPECT_EQ(children(&parent), c.expected) << c.moved;
        EXPECT_EQ(parent.countChildren(), 4u);
    }
}

TEST(AM_Tree, InsertBeforeRelinksWithinAndAcrossChains) {
    Fixture f;
    // Within the chain: C in front of A becomes the first child.
    f.c->insertBefore(f.a);
    EXPECT_EQ(children(f.root), "C A B");
    // In front of its own next sibling: nothing changes.
    f.a->insertBefore(f.b);
    EXPECT_EQ(children(f.root), "C A B");
    // The first child moves to the middle.
    f.c->insertBefore(f.b);
    EXPECT_EQ(children(f.root), "A C B");
    // Into another parent's chain, taking its subtree along.
    f.c->insertBefore(f.a2);
    EXPECT_EQ(children(f.root), "A B");
    EXPECT_EQ(children(f.a), "A1 C A2");
    EXPECT_EQ(children(f.c), "Osc2");
    EXPECT_EQ(f.root->findByName("Osc2"), f.osc);
}

TEST(AM_Tree, SetHostReachesSubtreeAndFollowingSiblingsOnly) {
    AM_ObjectHost host(32);
    Fixture f;
    f.a->setHost(&host);
    // A with A1 A2, then B, then C with Osc2; not the root.
    EXPECT_EQ(host.getCount(), 6);
    EXPECT_EQ(f.root->getHost(), nullptr);
    EXPECT_EQ(f.osc->getHost(), &host);

    // The current host again: nothing moves, not even in the children.
    const AM_Object* first = host.getObject(0);
    const AM_Object* last = host.getObject(5);
    f.a->setHost(&host);
    EXPECT_EQ(host.getObject(0), first);
    EXPECT_EQ(host.getObject(5), last);

    // Nodes joining a hosted tree join its host.
    Node* late = new Node("late");
    late->addChild(new Node("late child"));
    f.a1->addChild(late);
    EXPECT_EQ(host.getCount(), 8);
    EXPECT_EQ(late->getFirstChild()->getHost(), &host);

    f.a->setHost(nullptr);
    EXPECT_EQ(host.getCount(), 0);
}

TEST(AM_Tree, DeletingANodeDeletesItsSubtreeAndFollowingSiblings) {
    std::vector<std::string> deaths;
    AM_ObjectHost host(32);
    Node* parent = new Node("P", &deaths);
    for (const char* n : {"A", "B", "C", "D"})
        parent->addChild(new Node(n, &deaths));
    parent->findByName("C")->addChild(new Node("C1", &deaths));
    parent->setHost(&host);
    ASSERT_EQ(host.getCount(), 6);

    // B takes C (with C1) and D with it; A's link to B is cut, not left dangling.
    delete parent->findByName("B");
    EXPECT_EQ(children(parent), "A");
    EXPECT_EQ(deaths.size(), 4u);
    EXPECT_EQ(host.getCount(), 2);

    // Unlinked first, a node dies alone.
    parent->addChild(new Node("E", &deaths));
    parent->addChild(new Node("F", &deaths));
    AM_Tree* e = parent->findByName("E");
    e->unlink();
    deaths.clear();
    delete e;
    EXPECT_EQ(deaths, std::vector<std::string>{"E"});
    EXPECT_EQ(children(parent), "A F");

    // Deleting the head of the chain clears the parent's first child.
    delete parent->getFirstChild();
    EXPECT_EQ(parent->getFirstChild(), nullptr);
    EXPECT_EQ(parent->countChildren(), 0u);

    deaths.clear();
    parent->addChild(new Node("G", &deaths));
    delete parent;
    std::sort(deaths.begin(), deaths.end());
    EXPECT_EQ(deaths, (std::vector<std::string>{"G", "P"}));
    EXPECT_EQ(host.getCount(), 0);
}
