/*
 * Checks the lookups, wildcard matching, conversions and sorting that CStringArrayEx adds to a
 * list of texts. The tests build small arrays through makeArray and compare returned indexes,
 * where -1 means not found or not added, or whole arrays where order matters.
 */
#include "downloader/base/CStringArrayEx.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

CStringArrayEx makeArray(std::initializer_list<const char *> texts)
{
    CStringArrayEx array;
    for (const char *text : texts)
        array.Add(QString::fromLatin1(text));
    return array;
}

TEST(CStringArrayExTest, GetAtOrFallsBackOutsideAndOnNegatives)
{
    const CStringArrayEx array = makeArray({"-3", "b", ""});
    EXPECT_EQ(array.GetAtOr(5, u"x"_qs), u"x"_qs);
    EXPECT_EQ(array.GetAtOr(-1, u"x"_qs), u"x"_qs);
    // With the last argument true, a negative number such as -3 gives way to the default, and so
    // does an empty text; with false the stored text is returned.
    EXPECT_EQ(array.GetAtOr(0, u"0"_qs, true), u"0"_qs);
    EXPECT_EQ(array.GetAtOr(0, u"0"_qs, false), u"-3"_qs);
    EXPECT_EQ(array.GetAtOr(2, u"d"_qs, true), u"d"_qs);
}

TEST(CStringArrayExTest, FindIsExactAndWildcardsIgnoreCase)
{
    const CStringArrayEx array = makeArray({"XYZ", "ABCD"});
    EXPECT_EQ(array.FindFrom(u"ab*"_qs, 0, true, true), 1);
    EXPECT_EQ(array.Find(u"abcd"_qs), -1);
    EXPECT_EQ(array.Find(u"ABCD"_qs), 1);
    // A start index past the last element finds nothing and is not an error.
    EXPECT_EQ(array.FindFrom(u"ABCD"_qs, 2, false, false), -1);
}

TEST(CStringArrayExTest, WildMatchRules)
{
    struct Case { const char *subject, *pattern; bool match; };
    // A leading star means "contains", so *ABC matches xxabcxx although text follows. A question
    // mark needs exactly one character, and an empty pattern matches everything.
    const Case cases[] = {
        {"xxabcxx", "*ABC", true}, {"abz", "AB*", true}, {"abc", "A?C", true}, {"axc", "A?C", true},
        {"ab", "A?C", false}, {"aa", "A", true}, {"ab", "A", false}, {"anything", "", true},
        {"anything", "*", true}, {"xyz", "*abc", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.subject) + " / " + c.pattern);
        EXPECT_EQ(CStringArrayEx::WildMatch(QString::fromLatin1(c.subject), QString::fromLatin1(c.pattern)), c.match);
    }
}

TEST(CStringArrayExTest, AddUniqueJoinAndMultiString)
{
    CStringArrayEx array = makeArray({"a", "bc"});
    EXPECT_EQ(array.AddUnique(u"a"_qs), -1);
    EXPECT_EQ(array.GetSize(), 2);
    // Each text ends with a null and one more null closes the list: 2 + 3 + 1 = 6 bytes. The
    // length is passed because the literal would otherwise end at its first null.
    EXPECT_EQ(array.ToMultiString(), QByteArray("a\0bc\0\0", 6));
    EXPECT_EQ(array.AddUnique(u"d"_qs), 2);
    EXPECT_EQ(makeArray({"a", "b"}).Join(u","_qs), u"a,b"_qs);
    EXPECT_EQ(CStringArrayEx().Join(u","_qs), QString());
    CStringArrayEx fromShell;
    EXPECT_EQ(fromShell.AddMultiString(QByteArray("x\0yz\0\0", 6)), 2);
    EXPECT_EQ(fromShell.GetAt(1), u"yz"_qs);
    EXPECT_TRUE(array.RemoveText(u"bc"_qs));
    EXPECT_FALSE(array.RemoveText(u"bc"_qs));
}

TEST(CStringArrayExTest, Sorts)
{
    CStringArrayEx numbers = makeArray({"1,5 |x", "10 |y", "2 |z"});
    numbers.SortByLeadingNumber();
    // Largest first and by value: as text, 2 would come before 10. The comma is not dropped
    // either, or 1,5 would lead as 15.
    EXPECT_EQ(numbers, makeArray({"10 |y", "2 |z", "1,5 |x"}));
    CStringArrayEx names = makeArray({"b", "A", "c"});
    names.SortNoCase();
    EXPECT_EQ(names, makeArray({"A", "b", "c"}));
}

} // namespace
