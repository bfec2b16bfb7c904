#pragma once

#include <QDateTime>
#include <QString>

namespace fw {

// A moment in local time. A new Date holds the current local date and time.
class Date {
public:
    Date();
    explicit Date(const QDateTime& moment);

    // The date in the system locale's short form (for example "3/14/26").
    QString ShortDate() const;
    // The time in the system locale's short form (for example "9:05 AM").
    QString ShortTime() const;

    const QDateTime& Moment() const { return moment_; }

private:
    QDateTime moment_;
};

}  // namespace fw
