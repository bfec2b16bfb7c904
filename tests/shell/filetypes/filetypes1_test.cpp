// Runs in a process of its own: it sees the file types before and after
// their initialisation.

#include "filetypes1.h"
#include "analysisrun.h"
#include "dialogservice.h"
#include "exceptions.h"
#include "recordinghost.h"
#include "scripteddialogs.h"

#include <gtest/gtest.h>

namespace {

// Asks for the loadings file as the main window does: the open dialog,
// filtered by FileTypes1's Text.
class TextFilterHost : public testsupport::RecordingHost {
public:
    using RecordingHost::RecordingHost;
    // Sends the loadings-file request through the framework's open dialog, with
    // FileTypes1::TextFilter() as its argument. That argument is built before GetOpenFolderItem is
    // called, so a failure while building it happens before any dialog request is recorded.
    fw::FolderItemPtr ChooseLoadingsFile() override { return fw::GetOpenFolderItem(FileTypes1::TextFilter()); }
};

TEST(FileTypes1, NilBeforeInitialisationThenThreeRegisteredTypes) {
    EXPECT_EQ(FileTypes1::Text(), nullptr);
    EXPECT_EQ(FileTypes1::TextTab(), nullptr);
    EXPECT_EQ(FileTypes1::TextData(), nullptr);
    EXPECT_TRUE(FileTypes1::AllFileTypes().empty());

    // A run that needs the missing type stops with NilObjectException after
    // the count was accepted.
    {
        fwtest::ScriptedDialogs dialogs;
        TextFilterHost host(QStringLiteral("14"));
        EXPECT_THROW(analysis::RunAnalysis(host), fw::NilObjectException);
        EXPECT_EQ(host.save, false);
        EXPECT_EQ(host.print, true);
        EXPECT_FALSE(host.clear.has_value());
        EXPECT_TRUE(host.results.isEmpty());
        // With no recorded dialog request, the NilObjectException was raised before the open
        // dialog was reached.
        EXPECT_TRUE(dialogs.Requests().empty());
    }

    // The registration count is compared as a difference, so registrations made earlier in the
    // process do not matter. Exactly three new registrations are expected.
    const auto before = fw::FileTypeRegistrationCount();
    FileTypes1::Initialize();
    EXPECT_EQ(fw::FileTypeRegistrationCount(), before + 3);

    fw::FileType* text = FileTypes1::Text();
    ASSERT_NE(text, nullptr);
    // A second call gives the same pointer, so the getter hands out the one registered object
    // rather than a new one.
    EXPECT_EQ(FileTypes1::Text(), text);
    ASSERT_EQ(FileTypes1::AllFileTypes().size(), 3u);
    EXPECT_EQ(FileTypes1::AllFileTypes()[0], text);
    EXPECT_EQ(FileTypes1::AllFileTypes()[1], FileTypes1::TextTab());
    EXPECT_EQ(FileTypes1::AllFileTypes()[2], FileTypes1::TextData());

    struct Expected {
        fw::FileType* type;
        const char* name;
        const char* extensions;
        const char* creator;
        const char* uti;
    };
    // Only text/plain has a creator and a UTI. The tab and data types expect empty strings for
    // both.
    const Expected expected[] = {
        {text, "text/plain", ".dat;.text;.txt", "????", "public.text"},
        {FileTypes1::TextTab(), "text/tab", ".txt", "", ""},
        {FileTypes1::TextData(), "text/data", ".dat", "", ""},
    };
    for (const auto& e : expected) {
        ASSERT_NE(e.type, nullptr);
        EXPECT_EQ(e.type->Name().toStdString(), e.name);
        EXPECT_EQ(e.type->Extensions().toStdString(), e.extensions);
        EXPECT_EQ(e.type->MacType(), QStringLiteral("TEXT"));
        EXPECT_EQ(e.type->MacCreator().toStdString(), e.creator);
        EXPECT_EQ(e.type->UTI().toStdString(), e.uti);
        EXPECT_TRUE(e.type->MimeType().isEmpty());
        EXPECT_TRUE(e.type->ConformsTo().isEmpty());
        EXPECT_TRUE(e.type->Imported());
        EXPECT_TRUE(e.type->IsRegistered());
    }

    // Later conversions only give the name.
    const auto registered = fw::FileTypeRegistrationCount();
    // ToText is called twice, then the count is read again. This checks that converting a
    // registered type to text registers nothing further.
    EXPECT_EQ(text->ToText(), QStringLiteral("text/plain"));
    EXPECT_EQ(text->ToText(), QStringLiteral("text/plain"));
    EXPECT_EQ(fw::FileTypeRegistrationCount(), registered);
    // The filter is the type's name followed by its extensions as space-separated globs in
    // parentheses. For example, ".dat;.text;.txt" becomes "(*.dat *.text *.txt)".
    EXPECT_EQ(fw::FileTypeFilter(QStringLiteral("text/plain")), QStringLiteral("text/plain (*.dat *.text *.txt)"));
    EXPECT_EQ(fw::FileTypeFilter(QStringLiteral("text/tab")), QStringLiteral("text/tab (*.txt)"));
}

}  // namespace
