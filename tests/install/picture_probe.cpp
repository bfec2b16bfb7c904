// picture_probe
//
// Loads the program's two pictures through the program's own getters, from
// wherever this executable lies, and writes one line "NAME WIDTHxHEIGHT" per
// picture ("NAME missing" when it was not found) to standard output, and the
// folders searched to standard error. Exit status 0 when both were found,
// 1 otherwise. Copied beside an installed program, it sees what the program
// sees.

#include "picture.h"
#include "pictures.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

bool Report(const char* name, const fw::Picture& picture) {
    if (picture == nullptr) {
        std::printf("%s missing\n", name);
        return false;
    }
    std::printf("%s %dx%d\n", name, picture->width(), picture->height());
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    for (const QString& folder : fw::PictureSearchPath()) {
        std::fprintf(stderr, "searched: %s\n", folder.toLocal8Bit().constData());
    }
    const bool logo = Report("Lumivar64.png", Lumivar64());
    const bool backdrop = Report("Lumivar512.png", Lumivar512());
    return logo && backdrop ? 0 : 1;
}
