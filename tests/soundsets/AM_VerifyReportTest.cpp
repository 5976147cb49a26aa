/*
 * Runs the sub-product checks on literal tables and paths and compares the complete results.
 * Pairing and folder checks put their findings as text into the `problems` of a `VerifyReport`,
 * and the formatter turns path, problems and manifest into the final text. The table-driven tests
 * make a fresh report for each case, so findings cannot leak into the next one. Problem lists are
 * compared whole, so wording, order and number of findings all count.
 */
#include "soundsets/AM_VerifyReport.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace AM_FileArchive;

TEST(AM_VerifyReport, PairingFindingsAreExactAndSorted) {
    struct Case {
        const char* name;
        // Each table maps a sub-product to its "Bank/Name" keys.
        PairingTable presets, nks, previews;
        // Only sub-products listed here are paired. The two cases about missing previews leave the
        // list empty and still expect a finding, so that check works from the tables alone.
        std::vector<std::string> subProducts;
        std::vector<std::string> expected;
    };
    // Findings come sorted, not in input order: Pad is used 3 times, Lead twice and Bass once,
    // which gives Lead, then Pad, and nothing for Bass. A side that is wholly absent yields no
    // finding per preset, as the empty NKS table in that case shows. Previews are stricter than
    // presets: Bank/Lead and Other/Lead share a name but stay unpaired, because the whole key is
    // compared.
    const std::vector<Case> cases = {
        {"all matched",
         {{"Sub", {"Bank/Pad", "Bank/Lead"}}},
         {{"Sub", {"Bank/Pad", "Bank/Lead"}}},
         {{"Sub", {"Bank/Pad", "Bank/Lead"}}},
         {"Sub"},
         {}},
        {"name used twice",
         {{"Sub", {"A/Pad", "B/Pad", "C/Pad", "A/Lead", "B/Lead", "A/Bass"}}},
         {},
         {},
         {"Sub"},
         {"preset name 'Lead' is not unique, appears 2 times.",
          "preset name 'Pad' is not unique, appears 3 times."}},
        {"counterparts by name", // Other/Pad pairs with Bank/Pad: only the names are compared
         {{"Sub", {"Bank/Zeta", "Bank/Alpha", "Bank/Pad"}}},
         {{"Sub", {"Other/Pad", "Bank/Omega", "Bank/Beta"}}},
         {},
         {"Sub"},
         {"preset 'Bank/Alpha' has no NKS preset counterpart",
          "preset 'Bank/Zeta' has no NKS preset counterpart",
          "NKS preset 'Bank/Beta' has no preset counterpart",
          "NKS preset 'Bank/Omega' has no preset counterpart"}},
        {"previews without nks presets",
         {{"Sub", {"Bank/Pad"}}},
         {},
         {{"Sub", {"Bank/Pad"}}},
         {"Sub"},
         {"Archive contains tavr presets and NKS previews for product Sub, but no NKS presets"}},
        {"previews by key",
         {},
         {{"Sub", {"Bank/Pad", "Bank/Lead"}}},
         {{"Sub", {"Bank/Pad", "Other/Lead"}}},
         {"Sub"},
         {"NKS preset 'Bank/Lead' has no NKS preview",
          "NKS preview 'Other/Lead' has no NKS preset counterpart"}},
        {"sub-products without previews",
         {},
         {{"B", {"x"}}, {"A", {"x"}}, {"C", {"x"}}},
         {{"C", {"x"}}},
         {},
         {"products A, B have no NKS previews"}},
        {"one sub-product without previews",
         {},
         {{"B", {"x"}}, {"C", {"x"}}},
         {{"C", {"x"}}},
         {},
         {"product B has no NKS previews"}},
        {"unlisted sub-products are not paired", {{"Other", {"A/Pad", "B/Pad"}}}, {}, {}, {"Sub"}, {}},
    };
    for (const Case& c : cases) {
        VerifyReport report;
        verifyPresetPairs(report, c.presets, c.nks, c.previews, c.subProducts);
        EXPECT_EQ(report.problems, c.expected) << c.name;
        // Pairing may only report problems; a manifest line here would be a side effect.
        EXPECT_TRUE(report.manifest.empty()) << c.name;
    }
}

TEST(AM_VerifyReport, ReportTextUsesCrLfAndKeepsBracesVerbatim) {
    // The members are path, problems and manifest, in that order. The braces in the text would be
    // altered if a line were ever used as a format string.
    VerifyReport passed{"/sets/Pads", {}, {"preset 'Presets/Sub/{x}/Pad.vkp' (verified)"}};
    std::ostringstream a;
    formatVerifyReport(passed, a);
    EXPECT_EQ(a.str(), "verify for path /sets/Pads passed.\r\n\r\nmanifest:\r\n\r\n"
                       "preset 'Presets/Sub/{x}/Pad.vkp' (verified)\r\n");

    VerifyReport failed{"/sets/Pads", {"'{}' file not recognized", "preset 'p' requires Author name."}, {}};
    std::ostringstream b;
    formatVerifyReport(failed, b);
    // The manifest heading is written even with no manifest lines, and two empty lines precede it
    // here, against one in the passed report.
    EXPECT_EQ(b.str(), "verify for path /sets/Pads reported 2 problem(s):\r\n\r\n'{}' file not recognized\r\n"
                       "preset 'p' requires Author name.\r\n\r\n\r\nmanifest:\r\n\r\n");
}

TEST(AM_VerifyReport, FolderRulesNameTheSubProduct) {
    struct Case {
        const char* path;
        bool factoryContent;
        // Expected return value: true means the path was refused.
        bool failed;
        std::string subProduct;
        std::vector<std::string> problems;
    };
    // Factory content may lie directly in the sub-product folder, other content needs a bank
    // folder between. With the factory flag, "Presets/Pad.vkp" gets past the subfolder rule, so
    // the file name itself is taken for the product and refused. Product names are case-sensitive,
    // hence "suba" fails.
    const std::vector<Case> cases = {
        {"Presets/SubA/Bank/Pad.vkp", false, false, "SubA", {}},
        {"Presets/SubA/Pad.vkp", false, true, "", {"'Presets/SubA/Pad.vkp' requires a subfolder."}},
        {"Presets/SubA/Pad.vkp", true, false, "SubA", {}},
        {"Presets/Pad.vkp", false, true, "", {"'Presets/Pad.vkp' requires a subfolder."}},
        {"Presets/Pad.vkp",
         true,
         true,
         "Pad.vkp",
         {"in path 'Presets/Pad.vkp' product 'Pad.vkp' not supported."}},
        {"Presets/suba/Bank/Pad.vkp",
         false,
         true,
         "suba",
         {"in path 'Presets/suba/Bank/Pad.vkp' product 'suba' not supported."}},
        // A bank folder named like a sub-product still counts as the sub-product's own folder.
        {"Presets/SubA/SubB/Pad.vkp", false, true, "", {"'Presets/SubA/SubB/Pad.vkp' requires a subfolder."}},
    };
    for (const Case& c : cases) {
        VerifyReport report;
        std::string subProduct;
        EXPECT_EQ(verifyFolders({"SubA", "SubB"}, c.path, report, "Presets", subProduct, c.factoryContent),
                  c.failed)
            << c.path;
        // The name is handed out even when the product is unsupported, but stays empty when a
        // subfolder is missing.
        EXPECT_EQ(subProduct, c.subProduct) << c.path;
        EXPECT_EQ(report.problems, c.problems) << c.path;
    }
}
