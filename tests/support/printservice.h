#pragma once

// A CUPS scheduler of the test process's own, listening on a socket in a
// private folder: tests can add printers that take jobs, reject them or go
// away, without touching the machine's print system, and side by side with
// other test processes that have their own.

#include <QString>

namespace fwtest {

class PrivatePrintService {
public:
    // Points this process's print system (libcups) at the private service's
    // socket. The test main calls it first, so no test reaches the machine's
    // own print service or its printers: until a test starts the private
    // service, there is no print service at all.
    static void Isolate();

    // Starts the service, once per process; it stops when the tests end (or
    // with the process). nullptr when it cannot run here, `reason` saying why.
    static PrivatePrintService* Start(QString* reason);
    // Whether this process has started it.
    static bool Running();

    // A queue that prints into /dev/null, taking jobs or rejecting them.
    bool AddQueue(const QString& name, bool acceptsJobs, QString* error);
    bool RemoveQueue(const QString& name, QString* error);

    // Where the service keeps its jobs: for job n, the control file "c0000n"
    // (the job's attributes) and the document "d0000n-001".
    QString SpoolFolder() const;

private:
    PrivatePrintService() = default;
};

}  // namespace fwtest
