#include "safefile.h"

#include "exceptions.h"

#include <QFileInfo>
#include <QSaveFile>

namespace fw {

class SafeFileWriter::Impl {
public:
    explicit Impl(const QString& path) : name_(QFileInfo(path).fileName()), file_(path) {
        file_.setDirectWriteFallback(false);
        if (!file_.open(QIODevice::WriteOnly)) Fail(QStringLiteral("created"), file_.errorString());
    }
    void Write(const QByteArray& bytes) {
        if (file_.write(bytes) != bytes.size()) Fail(QStringLiteral("written"), file_.errorString());
    }
    void Commit() {
        if (!file_.flush() || !file_.commit() || file_.error() != QFileDevice::NoError) {
            Fail(QStringLiteral("written"), file_.errorString());
        }
    }
    void Discard() { file_.cancelWriting(); }

private:
    [[noreturn]] void Fail(const QString& what, const QString& reason) {
        file_.cancelWriting();
        throw IOException(QStringLiteral("The file \"%1\" could not be %2: %3.").arg(name_, what, reason));
    }
    QString name_;
    QSaveFile file_;
};

SafeFileWriter::SafeFileWriter(const QString& path) : impl_(std::make_unique<Impl>(path)) {}
SafeFileWriter::~SafeFileWriter() = default;
void SafeFileWriter::Write(const QByteArray& bytes) { impl_->Write(bytes); }
void SafeFileWriter::Commit() { impl_->Commit(); }
void SafeFileWriter::Discard() { impl_->Discard(); }

void WriteWholeFile(const QString& path, const QByteArray& bytes) {
    SafeFileWriter writer(path);
    writer.Write(bytes);
    writer.Commit();
}

}  // namespace fw
