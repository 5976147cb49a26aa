// Preset and tag rows of an opened preset database whose tags file was built from a definition.
#include "PresetDbTestSupport.h"
#include "TagTestSupport.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "presetdb/AM_TagSteps.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using AM_Presets::Database;
using Ids = std::vector<std::int64_t>;
using ktest::intOf;

// Inserts, finds, tags and removes preset rows through the implementation object, with a database
// opened anew for each test. SetUp writes the definition and the map before opening, because the
// tags file is built from them, and then aborts the scan so that it cannot change rows while a
// test counts them. The tests change rows by method and read presets and tagMap back with plain
// SQL. Many also compare dbcc, a counter in main.globals that rises by one for a call that changed
// something and stays put for one that did not.
struct PresetRows : ::testing::Test, ktest::TagFiles {
    std::unique_ptr<Database> db;
    Database::Impl* impl = nullptr;

    // Virtual so that a derived fixture can supply another vocabulary; SetUp runs after
    // construction, so it reaches the override.
    virtual std::string definitionText() const { return ktest::kTagDefinition; }
    void SetUp() override {
        writeDefinition(definitionText());
        writeMap();
        db = std::make_unique<Database>(dir / "Presets.presetsdb",
                                        std::make_shared<AM_Presets::TagDatabaseSteps>());
        // A failure here leaves SetUp with impl still null, and GoogleTest then skips the test
        // body, so no test runs with the null pointer.
        ASSERT_TRUE(db->open(definition, nksMap, false, false, false));
        impl = &db->impl();
        impl->abortScan();
    }
    const AM_Sqlite::Connection& c() { return impl->connection(); }
    std::int64_t dbcc() { return intOf(c(), "SELECT dbcc FROM main.globals;"); }
    // Every row gets format 1, author Ann and bank Factory, values that later tests search for.
    // Leaving out the id lets the database choose the number.
    std::int64_t add(const std::string& name, const std::string& folder = "User\\Bass",
                     std::optional<std::int64_t> id = std::nullopt) {
        return impl->insertPreset(id, name, 1, folder, 1234, "Ann", "Deep", "Mod wheel", "Factory");
    }
    Ids tagsOf(std::int64_t preset) {
        Ids ids;
        // Reads tagMap without joining presets, so tags left behind after their preset was removed
        // show up too. The ordering makes the result independent of the order of insertion.
        AM_Sqlite::Statement s(c(), "SELECT tagID FROM main.tagMap WHERE presetID=? ORDER BY tagID;");
        s.bindInt64(1, preset);
        while (s.step() == SQLITE_ROW)
            ids.push_back(s.columnInt64(0));
        return ids;
    }
};

TEST_F(PresetRows, OpeningBuildsTheTagsFileAndLoadsTheModel) {
    ASSERT_EQ(impl->tagModel().groups.size(), 6u);
    EXPECT_EQ(AM_Tags::tagName(impl->tagModel(), 20001, 1), "Bass:Sub");
}

TEST_F(PresetRows, InsertNumbersFromOneAndRefusesATakenId) {
    EXPECT_EQ(add("Bass 1"), 1);
    EXPECT_EQ(add("Bass 2"), 2);
    EXPECT_EQ(impl->nextPresetId(), 3);
    EXPECT_EQ(add("Lead 9", "User\\Lead", 40), 40);
    ktest::LogCapture log;
    // Id 2 is taken, so the insert breaks a constraint, SQLite's error 19. The method logs that
    // and answers -1 instead of replacing the row, which leaves three rows.
    EXPECT_EQ(add("Again", "User\\Bass", 2), -1);
    EXPECT_NE(
        log.joined().find("preset Again @ User\\Bass format: 1 could not be saved with error code: 19\n"),
        std::string::npos)
        << log.joined();
    EXPECT_EQ(intOf(c(), "SELECT COUNT(*) FROM main.presets;"), 3);
}

TEST_F(PresetRows, RemovingWithKeptMarksLeavesOnlyTheMarkRows) {
    const auto id = add("Bass 1");
    ASSERT_TRUE(impl->tagsNoCheck(id, {1, 20001, 50000}));
    const auto before = dbcc();
    EXPECT_TRUE(impl->removePreset(id, true));
    // Of the three tags only 1 is a mark; 20001 and 50000 go with the row. Deleting the row and
    // its tags counts as a single change in dbcc.
    EXPECT_EQ(tagsOf(id), Ids{1});
    EXPECT_EQ(dbcc(), before + 1);
    // Re-inserted with the same id, the row has its mark back.
    EXPECT_EQ(add("Bass 1", "User\\Bass", id), id);
    EXPECT_EQ(impl->tagInRange(id), 1);
    EXPECT_TRUE(impl->removePreset(id, false));
    EXPECT_TRUE(tagsOf(id).empty());
}

TEST_F(PresetRows, RemovalInATransactionRollsBackAFailure) {
    const auto id = add("Bass 1");
    ASSERT_TRUE(impl->tagsNoCheck(id, {20001}));
    EXPECT_TRUE(impl->removePresetInTransaction(id, true));
    EXPECT_EQ(intOf(c(), "SELECT COUNT(*) FROM main.presets;"), 0);

    // RAISE(ABORT) undoes only the statement that fired the trigger. The tags deleted by the
    // earlier statement come back only because the method rolls back its whole transaction.
    const auto other = add("Bass 2");
    ASSERT_TRUE(impl->tagsNoCheck(other, {20001}));
    // A trigger refuses the delete of the row after the tags went: nothing of it may stay.
    ktest::execSql(c(),
                   "CREATE TRIGGER refuse BEFORE DELETE ON presets BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    ktest::LogCapture log;
    EXPECT_FALSE(impl->removePresetInTransaction(other, true));
    EXPECT_EQ(tagsOf(other), Ids{20001}); // the tags are not lost for a row that stays
    EXPECT_EQ(intOf(c(), "SELECT COUNT(*) FROM main.presets;"), 1);
    ktest::execSql(c(), "DROP TRIGGER refuse; DROP TABLE main.tagMap;");
    // With tagMap gone the removal of the tags fails, and the preset row must still be there
    // afterwards.
    EXPECT_FALSE(impl->removePresetInTransaction(other, true));
    EXPECT_NE(log.joined().find("could not delete preset with id=" + std::to_string(other) + ", error: "),
              std::string::npos)
        << log.joined();
    EXPECT_EQ(intOf(c(), "SELECT COUNT(*) FROM main.presets;"), 1);
}

TEST_F(PresetRows, FindPresetIdIgnoresNameCaseButNotFolderOrFormat) {
    const auto id = add("Bass 1");
    EXPECT_EQ(impl->findPresetID("bass 1", ".vkp", "User\\Bass"), id);
    // The extension may be given with or without its dot.
    EXPECT_EQ(impl->findPresetID("BASS 1", "vkp", "User\\Bass"), id);
    EXPECT_EQ(impl->findPresetID("bass 1", ".vkp", "User\\Lead"), std::nullopt);
    EXPECT_EQ(impl->findPresetID("bass 1", ".fxp", "User\\Bass"), std::nullopt);
    EXPECT_EQ(impl->findPresetID("bass 1", ".vkp", "user\\bass"), std::nullopt);
    // queryPresetColumn compares the name exactly, unlike findPresetID, so the lower-case spelling
    // finds nothing.
    EXPECT_EQ(impl->queryPresetColumn("Bass 1", 1), Ids{id});
    EXPECT_EQ(impl->queryPresetColumn("bass 1", 1), Ids{});
}

TEST_F(PresetRows, BankRenameActsForAuthorAndBankOnly) {
    add("Bass 1");
    const auto before = dbcc();
    // Column code 1 rewrites the author and 7 the bank. Code 2 is ignored without an error and
    // leaves dbcc alone.
    impl->updateBankName(2, "Ann", "Bob");
    EXPECT_EQ(intOf(c(), "SELECT COUNT(*) FROM main.presets WHERE author='Ann';"), 1);
    EXPECT_EQ(dbcc(), before);
    // The apostrophe in the new name would break a statement that simply pasted the text between
    // quotes.
    impl->updateBankName(1, "Ann", "Bob's");
    EXPECT_EQ(ktest::textOf(c(), "SELECT author FROM main.presets;"), "Bob's");
    impl->updateBankName(7, "Factory", "Mine");
    EXPECT_EQ(ktest::textOf(c(), "SELECT bank FROM main.presets;"), "Mine");
    EXPECT_EQ(dbcc(), before + 2);
}

// Enough category tags for the limit: Bass 20000..20006, Lead 30000..30006.
struct PresetRowsWideVocabulary : PresetRows {
    std::string definitionText() const override {
        return "Favourites: 3\nCategories:\n'Bass: B1, B2, B3, B4, B5, B6,\nLead: L1, L2, L3, L4, L5, L6'\n"
               "Character:\n'Bright, Dark'\n";
    }
};

TEST_F(PresetRowsWideVocabulary, AddTagKeepsOneRowAndAtMostTenCategoryTags) {
    const auto id = add("Bass 1");
    EXPECT_FALSE(impl->addTag(id, -1));
    const auto before = dbcc();
    EXPECT_TRUE(impl->addTag(id, 20001));
    EXPECT_EQ(dbcc(), before + 1);
    // Adding a tag the preset already holds succeeds but writes no second row and does not raise
    // dbcc.
    EXPECT_TRUE(impl->addTag(id, 20001));
    EXPECT_EQ(tagsOf(id), Ids{20001});
    EXPECT_EQ(dbcc(), before + 1);
    EXPECT_TRUE(impl->hasTag(id, 20001));
    EXPECT_FALSE(impl->hasTag(id, 20002));

    // These eight and 20001 make nine category tags, one short of the limit.
    for (std::int64_t tag : {20000, 20002, 20003, 20004, 30000, 30001, 30002, 30003})
        ASSERT_TRUE(impl->addTag(id, tag));
    EXPECT_TRUE(impl->addTag(id, 30004));  // the tenth
    // The limit is tested before the duplicate: the same call that succeeded earlier for a held
    // tag now fails because ten are stored.
    EXPECT_FALSE(impl->addTag(id, 20001)); // even one it holds
    EXPECT_FALSE(impl->addTag(id, 30005));
    EXPECT_TRUE(impl->addTag(id, 40000)); // a top-level group is not limited
    // The count takes in 40000 as well, ten plus one, so it can exceed the limit that addTag
    // enforces.
    EXPECT_EQ(impl->countCategoryTags(id), 11);
    EXPECT_EQ(tagsOf(id).size(), 11u);
}

TEST_F(PresetRows, RemovingTagsSingleAndInRange) {
    const auto id = add("Bass 1");
    ASSERT_TRUE(impl->tagsNoCheck(id, {2, 20001, 20002, 30001, 50000}));
    const auto before = dbcc();
    EXPECT_TRUE(impl->removeTag(id, 20001));
    // Both ends of the range are included: 20002 and 30001 go, while 2 and 50000 lie outside and
    // stay. However many tags fall in the range, the call raises dbcc once.
    EXPECT_TRUE(impl->removeTagsInRange(id, 20000, 30001));
    EXPECT_EQ(tagsOf(id), (Ids{2, 50000}));
    EXPECT_EQ(dbcc(), before + 2);
    // Only 50000 is counted; the mark 2 is left out.
    EXPECT_EQ(impl->countCategoryTags(id), 1);
}

TEST_F(PresetRows, FavouriteMarkIsSetReplacedAndRemoved) {
    const auto id = add("Bass 1");
    const auto before = dbcc();
    // -1 means no mark. There is nothing to clear yet, so dbcc does not move.
    impl->setTagInRange(id, -1);
    EXPECT_TRUE(tagsOf(id).empty());
    EXPECT_EQ(dbcc(), before);
    impl->setTagInRange(id, 1);
    EXPECT_EQ(impl->tagInRange(id), 1);
    impl->setTagInRange(id, 2);
    EXPECT_EQ(tagsOf(id), Ids{2});
    // 0 is a mark of its own and not the absence of one, so results must be tested for a value,
    // not for being nonzero.
    impl->setTagInRange(id, 0);
    EXPECT_EQ(impl->tagInRange(id), 0);
    impl->setTagInRange(id, 99); // past the marks: nothing changes
    EXPECT_EQ(tagsOf(id), Ids{0});
    impl->setTagInRange(id, -1);
    EXPECT_EQ(impl->tagInRange(id), std::nullopt);
    // Four calls changed something: setting 1, 2 and 0, and the final clearing. The first -1 and
    // the 99 did not.
    EXPECT_EQ(dbcc(), before + 4);
}

TEST_F(PresetRows, PresetInfoFilesSubGroupTagsUnderTheSubGroupAndNeverTheMarks) {
    const auto id = add("Bass 1");
    ASSERT_TRUE(impl->addTag(id, 20002));
    ASSERT_TRUE(impl->addTag(id, 30001));
    ASSERT_TRUE(impl->addTag(id, 50001));
    impl->setTagInRange(id, 3);
    // No group of the vocabulary holds 77777, so it must be missing from the result, just like the
    // mark set before it.
    ASSERT_TRUE(impl->tagsNoCheck(id, {77777}));
    const AM_Presets::PresetMeta meta = impl->readPresetInfo(id);
    EXPECT_EQ(meta.author, "Ann");
    EXPECT_EQ(meta.description, "Deep");
    EXPECT_EQ(meta.usage, "Mod wheel");
    EXPECT_EQ(meta.bank, "Factory");
    // The key is the tag id divided by 10000: 20002 is filed under 2, 30001 under 3 and 50001
    // under 5.
    const std::map<std::int64_t, Ids> expected = {{2, {20002}}, {3, {30001}}, {5, {50001}}};
    EXPECT_EQ(meta.tags, expected);

    // Read back by name through the model.
    const auto& model = impl->tagModel();
    // Group 1 has no entry of its own in the map; its tags are gathered from its sub-groups 2 and
    // 3 and carry the sub-group's name in front.
    const auto categories = AM_Tags::tagsOfGroupForPreset(model, 1, meta.tags);
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].name, "Bass:Synth Bass");
    EXPECT_EQ(categories[1].name, "Lead:Mono Lead");
    EXPECT_EQ(AM_Tags::tagName(model, *impl->tagInRange(id), 0), "Favourite 3");
}

TEST(AM_PresetFormats, ExtensionsAndCodes) {
    EXPECT_EQ(AM_Presets::formatFromExtension("a/b/Bass.vkp"), 1);
    EXPECT_EQ(AM_Presets::formatFromExtension("vkp"), 1);
    EXPECT_EQ(AM_Presets::formatFromExtension(".tfx"), 7);
    EXPECT_EQ(AM_Presets::formatFromExtension(".VKP"), 0);
    EXPECT_EQ(AM_Presets::formatFromExtension(".nksf"), 0);
    EXPECT_EQ(AM_Presets::extensionOfFormat(6), ".nksfx");
    EXPECT_EQ(AM_Presets::extensionOfFormat(8), "");
}

} // namespace
