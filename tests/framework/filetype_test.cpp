/*
 * Checks how fw::FileType enters a shared registry of file-type filters. A type is registered only
 * when converted to text, by ToText or a QString cast, and each such registration raises the
 * registry's count by one. Any setter withdraws the entry, and so does destroying the type. Until
 * the next conversion, FileTypeFilter then returns an empty string for the type's name.
 */
#include "filetype.h"

#include "testfiles.h"

#include <gtest/gtest.h>

namespace {

TEST(FileType, ConversionRegistersOnceAndGivesTheName) {
    fw::FileType type;
    type.SetName(QStringLiteral("test/one"));
    type.SetExtensions(QStringLiteral(".abc;.de"));
    EXPECT_FALSE(type.IsRegistered());
    EXPECT_EQ(fw::FileTypeFilter(QStringLiteral("test/one")), QString());

    // The count is taken before converting, because types from other tests also count; only the
    // difference is checked.
    const auto before = fw::FileTypeRegistrationCount();
    EXPECT_EQ(type.ToText(), QStringLiteral("test/one"));
    EXPECT_EQ(static_cast<QString>(type), QStringLiteral("test/one"));
    EXPECT_EQ(fw::FileTypeRegistrationCount(), before + 1);
    EXPECT_TRUE(type.IsRegistered());
    // Extensions separated by semicolons become star patterns after the name: ".abc;.de" gives
    // "(*.abc *.de)".
    EXPECT_EQ(fw::FileTypeFilter(QStringLiteral("test/one")), QStringLiteral("test/one (*.abc *.de)"));
}

TEST(FileType, ASetterWithdrawsTheRegistrationUntilTheNextConversion) {
    fw::FileType type;
    type.SetName(QStringLiteral("test/two"));
    type.SetExtensions(QStringLiteral(".x"));
    type.ToText();
    const auto before = fw::FileTypeRegistrationCount();

    type.SetExtensions(QStringLiteral(".y;.z"));
    EXPECT_FALSE(type.IsRegistered());
    EXPECT_EQ(fw::FileTypeFilter(QStringLiteral("test/two")), QString());
    type.ToText();
    EXPECT_EQ(fw::FileTypeRegistrationCount(), before + 1);
    EXPECT_EQ(fw::FileTypeFilter(QStringLiteral("test/two")), QStringLiteral("test/two (*.y *.z)"));

    // Every setter withdraws, also those whose fields take no part in it.
    type.SetImported(true);
    EXPECT_FALSE(type.IsRegistered());
}

TEST(FileType, DestroyingATypeWithdrawsIt) {
    {
        fw::FileType type;
        type.SetName(QStringLiteral("test/three"));
        type.ToText();
        // With no extensions set, the filter has the single pattern "*".
        EXPECT_EQ(fw::FileTypeFilter(QStringLiteral("test/three")), QStringLiteral("test/three (*)"));
    }
    EXPECT_EQ(fw::FileTypeFilter(QStringLiteral("test/three")), QString());
}

TEST(FileType, NewTypeDefaults) {
    const fw::FileType type;
    EXPECT_TRUE(type.Name().isEmpty());
    EXPECT_TRUE(type.UTI().isEmpty());
    EXPECT_TRUE(type.MacCreator().isEmpty());
    EXPECT_FALSE(type.Imported());
}

}  // namespace
