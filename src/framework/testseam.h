#pragma once

// The framework's test seam: what the tests, the benchmarks and their
// stand-ins may observe or provoke, and program code has no business with.
// Program code never includes this header; only the tests and the
// framework's own sources that define these functions do.

#include <cstddef>
#include <functional>

namespace fw::testseam {

// Whether Quit has been called, and its latest exit code.
bool QuitRequested() noexcept;
int QuitExitCode() noexcept;
// Forgets an earlier Quit request.
void ResetQuitRequest() noexcept;

// How many times Beep has sounded.
int BeepCount() noexcept;

// How many times the unhandled-exception routine has run in this process.
int UnhandledExceptionCount() noexcept;

// How many implicit windows exist.
std::size_t ImplicitWindowCount();

// Simulates a full disk or a missing permission, which a test running with
// full rights cannot otherwise produce. The injected fault applies once, to
// the next matching operation of any TextOutputStream.
enum class OutputFault { None, Create, Write, Commit };
void InjectOutputFault(OutputFault fault);

// Makes every TextInputStream read its file in blocks of this many bytes
// (at most the usual 64 KiB), also while it decides the encoding; 0 restores
// the usual size.
void SetReadBlockSize(std::size_t bytes);

// Makes the next save that writes into an existing file fail once half of
// the new text has arrived, as a failing device would; with
// WriteAndPutBack, writing the earlier text back fails too.
enum class WriteIntoFault { None, Write, WriteAndPutBack };
void InjectWriteIntoFault(WriteIntoFault fault);

// Makes every file without a name (O_TMPFILE) fail to be made, as on a file
// system that makes none, until called again with false.
void RefuseNamelessFiles(bool refuse);

// Makes every rename that must not replace a name fail with `error` (EINVAL,
// EOPNOTSUPP, ENOSYS), as on a file system that cannot rename that way,
// until called again with 0.
void FailRenamesWithoutReplacing(int error);

// Makes a save that looks whether a file has extended attributes (in a
// build without the libraries that copy them) find that the file system
// has none at all (ENOTSUP), as on some network file systems, until
// called again with false.
void RefuseAttributeLists(bool refuse);

// The steps of a save where a test may change the files, end the process
// or merely look: the name led to no file, and the links on the way are
// about to be followed one by one to where the file will be made; writing
// into an existing file was chosen and the file is about to be opened; its
// earlier text is about to be copied aside; a block of it was copied; the
// copy is complete and named; a block of the new text was written into the
// file; a file is about to be renamed to a name that was free, without
// replacing it.
enum class SaveStep {
    FollowingDanglingLinks,
    WriteIntoChosen,
    CopyingAside,
    CopiedBlock,
    CopyKept,
    WroteBlock,
    RenamingToAFreeName
};
// Calls `hook` at each step of every save, until called again with an
// empty function.
void OnSaveStep(std::function<void(SaveStep)> hook);

}  // namespace fw::testseam
