#include "guard.h"

#include "dialogservice.h"
#include "exceptions.h"
#include "testseam.h"

#include <QtGlobal>

#include <new>
#include <stdexcept>

namespace fw {

namespace {
int g_count = 0;
}

QString UnhandledExceptionMessage(const std::exception_ptr& error) {
    const QString failed = QStringLiteral("The operation could not be completed.");
    try {
        std::rethrow_exception(error);
    } catch (const IOException& e) {
        // Its message names the file and what went wrong with it.
        return e.Message().isEmpty() ? QStringLiteral("A file could not be read or written.") : e.Message();
    } catch (const NilObjectException& e) {
        QString text = failed + QStringLiteral(" Something it needed does not exist.");
        if (!e.Message().isEmpty()) text += QStringLiteral("\n\n") + e.Message();
        return text;
    } catch (const OutOfBoundsException& e) {
        QString text = failed + QStringLiteral(" A value lay outside the bounds of a table.");
        if (!e.Message().isEmpty()) text += QStringLiteral("\n\n") + e.Message();
        return text;
    } catch (const RuntimeException& e) {
        return e.Message().isEmpty() ? failed : failed + QStringLiteral("\n\n") + e.Message();
    } catch (const std::bad_alloc&) {
        return failed + QStringLiteral(" There is not enough memory.");
    } catch (const std::exception& e) {
        return failed + QStringLiteral(" An unexpected error occurred: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return failed + QStringLiteral(" An unexpected error occurred.");
    }
}

void UnhandledException(const std::exception_ptr& error) noexcept {
    ++g_count;
    QString text;
    try {
        text = UnhandledExceptionMessage(error);
    } catch (...) {
        text = QStringLiteral("The operation could not be completed.");
    }
    try {
        if (CurrentDialogService() != nullptr) {
            MessageDialog::Show(text);
            return;
        }
    } catch (...) {
        // Showing the message failed as well: fall through to the log.
    }
    qWarning("%s", qPrintable(text));
}

int testseam::UnhandledExceptionCount() noexcept { return g_count; }

}  // namespace fw
