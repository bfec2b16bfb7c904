#include "pictures.h"

namespace {

// One getter's cache. The first call always asks the resource lookup; later
// calls return what it gave, or ask again while that was nothing.
class CachedPicture {
public:
    explicit CachedPicture(QString fileName) : fileName_(std::move(fileName)) {}

    fw::Picture Get() {
        if (asked_ && cache_) return cache_;
        // An exception from the lookup leaves the cache as it was.
        fw::Picture loaded = fw::RuntimeGetPictureFromResourceManager(fileName_);
        asked_ = true;
        cache_ = std::move(loaded);
        return cache_;
    }

private:
    QString fileName_;
    fw::Picture cache_;
    bool asked_ = false;
};

}  // namespace

fw::Picture Lumivar512() {
    static CachedPicture picture(QStringLiteral("Lumivar512.png"));
    return picture.Get();
}

fw::Picture Lumivar64() {
    static CachedPicture picture(QStringLiteral("Lumivar64.png"));
    return picture.Get();
}
