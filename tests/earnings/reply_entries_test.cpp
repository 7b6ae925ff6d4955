// The reply-entry rule: comma split, cleaning steps in order, integer and cash entries.
#include "earnings/reply_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::Apis {
namespace {

using Entries = std::vector<std::string>;
using enum CleanStep;

TEST(ReplyEntriesTest, SplitsAtCommasAndDropsEmptyPieces) {
    struct Case {
        std::string reply;
        Entries entries;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {",,,", {}},
        {"1", {"1"}},
        {"[\"Successfully\",12]", {"[\"Successfully\"", "12]"}},
        {"a,,b,", {"a", "b"}},
        {",a", {"a"}},
        {"a, ,b", {"a", " ", "b"}},  // a blank piece is not empty
        {"[5,\"a@b.co\",3600,0.06,0]", {"[5", "\"a@b.co\"", "3600", "0.06", "0]"}},
        {"\n", {"\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(SplitReplyEntries(c.reply), c.entries);
    }
}

TEST(ReplyEntriesTest, CleaningRunsTheStepsInTheGivenOrder) {
    struct Case {
        std::string entry;
        std::vector<CleanStep> steps;
        std::string cleaned;
    };
    const std::vector<Case> cases = {
        {" [\"12\" ", {RemoveQuotes, Trim, RemoveOpenBracket, Trim}, "12"},
        {"\" 7 \"]", {RemoveQuotes, Trim, RemoveCloseBracket, Trim}, "7"},
        // Trimming before the quotes go keeps the blanks that were inside them.
        {" \" Hello \" ", {Trim, RemoveQuotes}, " Hello "},
        {" \" Hello \" ", {RemoveQuotes, Trim}, "Hello"},
        {"[\"Successfully\"", {RemoveOpenBracket, Trim}, "\"Successfully\""},
        {"[[a]]", {RemoveOpenBracket}, "a]]"},
        {"[[a]]", {RemoveCloseBracket}, "[[a"},
        {"\"a\"b\"", {RemoveQuotes}, "ab"},
        {" a ", {}, " a "},
        {"\xC2\xA0 x\t\xE3\x80\x80", {Trim}, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(CleanEntry(c.entry, c.steps), c.cleaned);
    }
}

TEST(ReplyEntriesTest, AMissingEntryIsEmpty) {
    Entries entries = SplitReplyEntries("[\"UnSuccessfully\"");
    EXPECT_EQ(CleanedEntry(entries, 0, {RemoveOpenBracket, Trim}), "\"UnSuccessfully\"");
    EXPECT_FALSE(CleanedEntry(entries, 1, {RemoveCloseBracket, Trim}).has_value());
}

TEST(ReplyEntriesTest, RegistrationReplyGivesTheWordWithQuotesAndTheId) {
    Entries entries = SplitReplyEntries("[\"Successfully\", 12 ]");
    EXPECT_EQ(CleanedEntry(entries, 0, {RemoveOpenBracket, Trim}), "\"Successfully\"");
    EXPECT_EQ(ParseIntEntry(*CleanedEntry(entries, 1, {RemoveCloseBracket, Trim})), 12);
}

TEST(ReplyEntriesTest, SignInReplyGivesSecondsCashAndCashOutState) {
    Entries entries = SplitReplyEntries("[5,\"a@b.co\",\"3600\",\"0.06\",\"1\"]");
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(CleanedEntry(entries, 1, {RemoveQuotes, Trim}), "a@b.co");
    EXPECT_EQ(ParseIntEntry(*CleanedEntry(entries, 2, {RemoveQuotes, Trim})), 3600);
    EXPECT_EQ(ParseCashEntry(*CleanedEntry(entries, 3, {RemoveQuotes, Trim})), 0.06f);
    EXPECT_EQ(ParseIntEntry(*CleanedEntry(entries, 4, {RemoveQuotes, Trim, RemoveCloseBracket, Trim})), 1);
}

TEST(ReplyEntriesTest, NoticeTextIsCutAtItsFirstComma) {
    Entries entries = SplitReplyEntries("[3,\"1\",\"Hello, world\"]");
    EXPECT_EQ(CleanedEntry(entries, 1, {Trim, RemoveQuotes}), "1");
    EXPECT_EQ(CleanedEntry(entries, 2, {Trim, RemoveQuotes, Trim, RemoveCloseBracket, Trim}), "Hello");

    Entries plain = SplitReplyEntries("[3,\"1\",\"Hello\"]");
    EXPECT_EQ(CleanedEntry(plain, 2, {Trim, RemoveQuotes, Trim, RemoveCloseBracket, Trim}), "Hello");
}

TEST(ReplyEntriesTest, CashEntriesAreDecimalFloats) {
    struct Case {
        std::string text;
        std::optional<float> cash;
    };
    const std::vector<Case> cases = {
        {"0.06", 0.06f},
        {" 12 ", 12.0f},
        {"-0.5", -0.5f},
        {"+2.25", 2.25f},
        {".25", 0.25f},
        {"3.", 3.0f},
        {"1e-3", 0.001f},
        {"2.5E+2", 250.0f},
        {"9.99998379", 9.99998379f},
        {"1e-60", 0.0f},  // too small for a float reads as zero
        {"0.0000000000000000000000000000000000000000000000000000001", 0.0f},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"abc", std::nullopt},
        {"1.5x", std::nullopt},
        {"1,5", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"-Infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e39", std::nullopt},
        {"99999999999999999999999999999999999999999", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"-", std::nullopt},
        {"\"0.5\"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCashEntry(c.text), c.cash);
    }
}

TEST(ReplyEntriesTest, TrimLeavesInnerSpaceAlone) {
    EXPECT_EQ(TrimWhiteSpace("  a b  "), "a b");
    EXPECT_EQ(TrimWhiteSpace("\r\n\t\v\f"), "");
    EXPECT_EQ(TrimWhiteSpace("\xE2\x80\x83x\xE2\x80\xAF"), "x");
    // A lone lead byte of a space is not a space.
    EXPECT_EQ(TrimWhiteSpace("\xC2x"), "\xC2x");
    EXPECT_EQ(TrimWhiteSpace("\xC3\xA9"), "\xC3\xA9");
}

TEST(ReplyEntriesTest, AOneWordReplyIsReadWithoutBlanksAndQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"1", "1"},     {"1\n", "1"},          {" 1", "1"},
        {"\"1\"", "1"}, {" \" 0 \"\r\n", "0"}, {"\"codesent\"", "codesent"},
        {"", ""},       {"\"\"", ""},          {"1 0", "1 0"},
    };
    for (const auto& [reply, word] : cases) EXPECT_EQ(ReplyWord(reply), word) << reply;
}

TEST(ReplyEntriesTest, ARepliesBytesAreLoggedEscapedAndCut) {
    EXPECT_EQ(ReplyForLog("[\"Successfully\",5,65]"), "[\"Successfully\",5,65]");
    EXPECT_EQ(ReplyForLog("a\nb\r\x1b\\\x7f\xc3\xa9"), "a\\x0ab\\x0d\\x1b\\x5c\\x7f\\xc3\\xa9");
    // Built with append: GCC 12 at -O2 reads `std::string(n, c) + "..."` as a copy past the end.
    EXPECT_EQ(ReplyForLog(std::string(300, 'x')), std::string(200, 'x').append("..."));
}

}  // namespace
}  // namespace velmora::Apis
