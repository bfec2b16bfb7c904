#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace fw {

// Base of every failure the framework reports. Program code never catches these:
// they travel to the application's unhandled-exception routine, which shows
// Message() to the user.
class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(const QString& message, std::int64_t errorNumber = 0)
        : std::runtime_error(message.toStdString()), message_(message), errorNumber_(errorNumber) {}

    virtual QString ClassName() const { return QStringLiteral("RuntimeException"); }
    const QString& Message() const { return message_; }
    std::int64_t ErrorNumber() const { return errorNumber_; }

private:
    QString message_;
    std::int64_t errorNumber_;
};

// A file could not be opened, read or written. The message names the file.
class IOException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
    QString ClassName() const override { return QStringLiteral("IOException"); }
};

// An object that does not exist (a nil reference) was used.
class NilObjectException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
    QString ClassName() const override { return QStringLiteral("NilObjectException"); }
};

// An index lay outside the bounds of a table.
class OutOfBoundsException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
    QString ClassName() const override { return QStringLiteral("OutOfBoundsException"); }
};

// A value of one class was used as another (a control looked up by name is of
// another class than the one asked for).
class IllegalCastException : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
    QString ClassName() const override { return QStringLiteral("IllegalCastException"); }
};

// Dereferences a possibly-null pointer, raising NilObjectException instead of
// invoking undefined behaviour.
template <class T>
T& Deref(T* p, const char* what = "object") {
    if (p == nullptr) {
        throw NilObjectException(QStringLiteral("The %1 does not exist.").arg(QLatin1String(what)));
    }
    return *p;
}

}  // namespace fw
