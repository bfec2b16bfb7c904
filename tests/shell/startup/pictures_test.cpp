// The two picture getters and their caches, and the about window without its
// picture. The caches live for the whole process, so this file's tests see
// the getters' very first calls: they run in their own executable, in order.

#include "pictures.h"
#include "aboutwnd.h"
#include "scripteddialogs.h"

#include "window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using Getter = fw::Picture (*)();

// An empty folder in place of the resources folders: every lookup fails.
class NoPictures {
public:
    NoPictures() { fw::SetPictureSearchPath({dir_.path()}); }
    ~NoPictures() { fw::SetPictureSearchPath({}); }

private:
    QTemporaryDir dir_;
};

}  // namespace

TEST(PicturesTest, AboutWindowOpensWithoutItsPictureWhenTheFileIsMissing) {
    fwtest::ScriptedDialogs dialogs;
    {
        NoPictures none;
        AboutWnd& about = AboutWnd::Instance();
        EXPECT_EQ(about.Backdrop(), nullptr);
        EXPECT_TRUE(about.IsShown());
        EXPECT_EQ(about.ContentWidget()->size(), QSize(512, 512));
        EXPECT_FALSE(about.StaticText2()->Text().isEmpty());
        EXPECT_TRUE(about.Timer1()->IsRunning());
        EXPECT_TRUE(dialogs.Messages().isEmpty());
    }
    fw::DestroyImplicitWindows();
}

// A getter that found nothing asks again; once it has a picture it keeps it,
// even when the file could no longer be found.
TEST(PicturesTest, GetterLoadsOnceAndRetriesWhileItHasNothing) {
    struct Case {
        const char* name;
        Getter get;
        QSize size;
    };
    const Case cases[] = {
        {"Lumivar512", &Lumivar512, {512, 512}},
        {"Lumivar64", &Lumivar64, {64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            NoPictures none;
            EXPECT_EQ(c.get(), nullptr);
            EXPECT_EQ(c.get(), nullptr);
        }
        fw::SetPictureSearchPath({QStringLiteral(LUMIVAR_RESOURCES_DIR)});
        const fw::Picture first = c.get();
        ASSERT_NE(first, nullptr) << "no retry after a failed load";
        EXPECT_EQ(first->size(), c.size);
        EXPECT_EQ(c.get(), first);
        {
            NoPictures none;
            EXPECT_EQ(c.get(), first) << "loaded again instead of served from the cache";
        }
    }
    fw::SetPictureSearchPath({});
}
