#include "filetype.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace fw {

namespace {

struct Registration {
    const FileType* owner;
    QString name;
    QString macCreator;
    QString macType;
    QString extensions;
    QString uti;
};

// The registry lives for the whole process, past the destruction of static
// objects (types held by them withdraw from it as they go); types are
// registered and withdrawn on the user-interface thread only.
std::vector<Registration>& Registry() {
    static auto* registry = new std::vector<Registration>();
    return *registry;
}

std::int64_t g_registrations = 0;

}  // namespace

FileType::~FileType() { Withdraw(); }

void FileType::Withdraw() {
    if (!registered_) return;
    auto& registry = Registry();
    std::erase_if(registry, [this](const Registration& r) { return r.owner == this; });
    registered_ = false;
}

void FileType::SetName(const QString& value) {
    Withdraw();
    name_ = value;
}

void FileType::SetExtensions(const QString& value) {
    Withdraw();
    extensions_ = value;
}

void FileType::SetMacType(const QString& value) {
    Withdraw();
    macType_ = value;
}

void FileType::SetMacCreator(const QString& value) {
    Withdraw();
    macCreator_ = value;
}

void FileType::SetMimeType(const QString& value) {
    Withdraw();
    mimeType_ = value;
}

void FileType::SetImported(bool value) {
    Withdraw();
    imported_ = value;
}

void FileType::SetConformsTo(const QString& value) {
    Withdraw();
    conformsTo_ = value;
}

void FileType::SetUTI(const QString& value) {
    Withdraw();
    uti_ = value;
}

QString FileType::ToText() {
    if (!registered_) {
        Registry().push_back(Registration{this, name_, macCreator_, macType_, extensions_, uti_});
        registered_ = true;
        ++g_registrations;
    }
    return name_;
}

QString FileTypeFilter(const QString& name) {
    // The latest registration of the name counts.
    const auto& registry = Registry();
    const auto type =
        std::find_if(registry.rbegin(), registry.rend(), [&name](const Registration& r) { return r.name == name; });
    if (type == registry.rend()) return QString();
    QStringList patterns;
    for (const QString& extension : type->extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        patterns << (extension.startsWith(QLatin1Char('.')) ? QLatin1Char('*') + extension
                                                            : QStringLiteral("*.") + extension);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

std::int64_t FileTypeRegistrationCount() { return g_registrations; }

}  // namespace fw
