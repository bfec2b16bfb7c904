#include "date.h"

#include <QLocale>

namespace fw {

Date::Date() : moment_(QDateTime::currentDateTime()) {}

Date::Date(const QDateTime& moment) : moment_(moment) {}

QString Date::ShortDate() const { return QLocale::system().toString(moment_.date(), QLocale::ShortFormat); }

QString Date::ShortTime() const { return QLocale::system().toString(moment_.time(), QLocale::ShortFormat); }

}  // namespace fw
