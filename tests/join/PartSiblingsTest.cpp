#include "core/PartNames.h"
#include "join/PartSiblings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testing_support;

namespace {

// One folder and the answer expected for it. The names are relative to the temporary directory,
// and Check() puts that directory in front of them.
struct SiblingCase {
    const char* label;
    std::vector<const char*> files;
    std::vector<const char*> folders;
    const char* given;
    // Empty when the name brings no siblings.
    std::vector<const char*> parts;
    // Empty when the joined name is already taken, so that no destination is proposed. It is not
    // looked at when parts is empty.
    const char* destination;
};

// Expects no answer at all when the case lists no parts; otherwise the parts must match in order
// and the destination exactly.
void Check(const TempDir& dir, const SiblingCase& c)
{
    const std::optional<PartSiblings> found = FindPartSiblings(dir / c.given);
    if (c.parts.empty()) {
        EXPECT_FALSE(found.has_value());
        return;
    }
    ASSERT_TRUE(found.has_value());
    std::vector<std::string> expected;
    for (const char* part : c.parts)
        expected.push_back(dir / part);
    EXPECT_EQ(found->parts, expected);
    // Tests the first character, because an empty name joined to the directory would give a path
    // and not an empty string.
    EXPECT_EQ(found->destination, *c.destination ? dir / c.destination : "");
}

} // namespace

TEST(PartSiblingsTest, AnUnbrokenRunFromTheFirstPart)
{
    // The run starts at part 1 and ends at the first missing number: with 1, 2 and 4 present it is
    // 1, 2. A given part beyond the gap gets no answer, even though part 1 exists. The number of
    // digits in the given name decides the set, so m.avi.001 does not bring in m.avi.0002.
    const SiblingCase kCases[] = {
        {"the first of three", {"m.avi.0001", "m.avi.0002", "m.avi.0003"}, {}, "m.avi.0001",
         {"m.avi.0001", "m.avi.0002", "m.avi.0003"}, "m.avi"},
        {"the last of three", {"m.avi.0001", "m.avi.0002", "m.avi.0003"}, {}, "m.avi.0003",
         {"m.avi.0001", "m.avi.0002", "m.avi.0003"}, "m.avi"},
        {"a gap ends the run", {"m.avi.0001", "m.avi.0002", "m.avi.0004"}, {}, "m.avi.0001",
         {"m.avi.0001", "m.avi.0002"}, "m.avi"},
        {"a part after a gap is no part of the run", {"m.avi.0001", "m.avi.0003"}, {}, "m.avi.0003", {}, ""},
        {"no first part", {"m.avi.0002", "m.avi.0003"}, {}, "m.avi.0002", {}, ""},
        {".0000 is no part number", {"m.avi.0000", "m.avi.0001"}, {}, "m.avi.0000", {}, ""},
        {"five digits are no part number", {"m.avi.10000", "m.avi.0001"}, {}, "m.avi.10000", {}, ""},
        {"three digits, as other splitters number parts", {"m.avi.001", "m.avi.002", "m.avi.003"}, {}, "m.avi.002",
         {"m.avi.001", "m.avi.002", "m.avi.003"}, "m.avi"},
        {"three digits and four are two sets", {"m.avi.001", "m.avi.0001", "m.avi.0002", "m.avi.002"}, {},
         "m.avi.001", {"m.avi.001", "m.avi.002"}, "m.avi"},
        {"a gap ends a three-digit run", {"m.avi.001", "m.avi.003"}, {}, "m.avi.003", {}, ""},
        {".000 is no part number", {"m.avi.000", "m.avi.001"}, {}, "m.avi.000", {}, ""},
        {"two digits are no part number", {"m.avi.01", "m.avi.02"}, {}, "m.avi.01", {}, ""},
        {"no point before the number", {"m.avi0001"}, {}, "m.avi0001", {}, ""},
        {"a name that is only the number", {".0001", ".0002"}, {}, ".0001", {}, ""},
        {"a name that is only a three-digit number", {".001", ".002"}, {}, ".001", {}, ""},
        {"other names beside", {"m.avi.0001", "m.avi.0002", "n.avi.0003", "m.avi.0003.bak", "m.avi.00003"},
         {}, "m.avi.0002", {"m.avi.0001", "m.avi.0002"}, "m.avi"},
        {"the joined file is there already", {"m.avi", "m.avi.0001", "m.avi.0002"}, {}, "m.avi.0002",
         {"m.avi.0001", "m.avi.0002"}, ""},
        {"a folder under the joined name", {"m.avi.0001"}, {"m.avi"}, "m.avi.0001", {"m.avi.0001"}, ""},
        {"a folder under a part's name ends the run", {"m.avi.0001", "m.avi.0003"}, {"m.avi.0002"}, "m.avi.0001",
         {"m.avi.0001"}, "m.avi"},
    };
    for (const SiblingCase& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Each file holds its own name, so the parts of one set have equal sizes here and the rule
        // about sizes does not cut a run short.
        for (const char* file : c.files)
            WriteFile(dir / file, file);
        for (const char* folder : c.folders)
            std::filesystem::create_directory(dir / folder);
        Check(dir, c);
    }
}

TEST(PartSiblingsTest, OnlyWhatOneSplitCanHaveWritten)
{
    // The sizes of m.0001, m.0002, ...; the part given; how many parts are found.
    const struct {
        const char* label;
        std::vector<std::size_t> sizes;
        int given;
        // Parts must be as large as the first, except that a smaller one may end the set. Sizes
        // 100, 60, 100, 100 give 2 parts, so a given part 3 lies past the end and 0 stands for no
        // answer. In the leftovers case four parts of 204800 and one of 180800 make up the
        // 1,000,000 bytes, and the smaller fifth part ends the set before the older ones.
        std::size_t found;
    } kCases[] = {
        {"equal parts", {100, 100, 100}, 1, 3},
        {"a shorter last part", {100, 100, 40}, 3, 3},
        {"one part", {40}, 1, 1},
        // 1,000,000 bytes split into 200 KiB parts over those of a split into 100 KiB parts.
        {"leftovers of an earlier split", {204800, 204800, 204800, 204800, 180800, 102400, 102400, 102400, 102400,
                                          78400},
         1, 5},
        {"a part larger than the first", {100, 100, 150, 100}, 2, 2},
        {"parts after a short one", {100, 60, 100, 100}, 1, 2},
        {"a given part past the set is none of it", {100, 60, 100, 100}, 3, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string base = dir / "m";
        // Part numbers start at 1 and the index at 0, so sizes[0] belongs to part 1.
        for (std::size_t k = 0; k < c.sizes.size(); ++k)
            WriteFile(PartPath(base, static_cast<std::uint32_t>(k + 1)), std::string(c.sizes[k], 'p'));
        const std::optional<PartSiblings> found = FindPartSiblings(PartPath(base, c.given));
        if (c.found == 0) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        std::vector<std::string> expected;
        for (std::uint32_t k = 1; k <= c.found; ++k)
            expected.push_back(PartPath(base, k));
        EXPECT_EQ(found->parts, expected);
        // No file has the base name, so it is free to be proposed as the destination.
        EXPECT_EQ(found->destination, base);
    }
}

#ifndef _WIN32
// A link counts as a part when it leads to a file, and it is returned under its own path. The
// folder searched is the one the link lies in, so the second part beside the target out/r.0001 is
// not found.
TEST(PartSiblingsTest, SymbolicLinksAreTakenByTheirOwnNames)
{
    // in/ holds the names given and searched; out/ what links there point to.
    const struct {
        SiblingCase c;
        // Each pair is a link and its target. The target is relative to the folder of the link,
        // which is why it starts with ../ while the link's own path starts at the temporary
        // directory.
        std::vector<std::pair<const char*, const char*>> links;
    } kCases[] = {
        {{"a link to a file is a part", {"in/m.0001", "out/x"}, {}, "in/m.0001", {"in/m.0001", "in/m.0002"}, "in/m"},
         {{"in/m.0002", "../out/x"}}},
        {{"a given link is searched beside itself, not beside its target", {"out/r.0001", "out/r.0002"}, {},
          "in/m.0001", {"in/m.0001"}, "in/m"},
         {{"in/m.0001", "../out/r.0001"}}},
        {{"a dangling link ends the run", {"in/m.0001", "in/m.0003"}, {}, "in/m.0001", {"in/m.0001"}, "in/m"},
         {{"in/m.0002", "../out/gone"}}},
        {{"a link to a folder ends the run", {"in/m.0001"}, {"out/d"}, "in/m.0001", {"in/m.0001"}, "in/m"},
         {{"in/m.0002", "../out/d"}}},
        {{"a dangling link holds the joined name", {"in/m.0001", "in/m.0002"}, {}, "in/m.0002",
          {"in/m.0001", "in/m.0002"}, ""},
         {{"in/m", "../out/gone"}}},
    };
    for (const auto& [c, links] : kCases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // Both folders are needed before the files and links can be put in them.
        std::filesystem::create_directory(dir / "in");
        std::filesystem::create_directory(dir / "out");
        for (const char* file : c.files)
            WriteFile(dir / file, file);
        for (const char* folder : c.folders)
            std::filesystem::create_directory(dir / folder);
        // A link can be made to a target that does not exist, which is how the dangling ones
        // arise. One of them holds the joined name: a test for existence that follows links would
        // find that name free, but the expected destination is empty.
        for (const auto& [link, target] : links)
            std::filesystem::create_symlink(target, dir / link);
        Check(dir, c);
    }
}
#endif
