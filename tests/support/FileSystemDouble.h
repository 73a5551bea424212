#pragma once

#include <QString>

// What some file systems do that this machine's do not, played by this test
// program's own definitions of the system calls: they come before the C
// library's for the program's code, Qt's and libsndfile's alike, as an
// LD_PRELOAD library's would. Only the tests linked with orfelik_fsdouble
// have them, and each acts only while its object lives, on the one folder it
// names; everything else goes straight to the C library.
namespace FileSystemDouble {

// Which of the calls that end a write tell that the data never reached the
// disk: the sync, the close, or each of them.
enum class LateFailure { Sync, Close, Both };

// While it lives, a regular file opened for writing in folder (a lock file,
// NAME.lock, aside) takes every write, but its syncs (fsync, fdatasync)
// and/or its close fail with EIO, as NFS reports a write-back the server
// refused (a full or failing disk there) no sooner than the sync or close.
// The close still closes the file, as the system's does on any error.
class FailingWriteBack {
public:
    FailingWriteBack(const QString& folder, LateFailure where);
    ~FailingWriteBack();
    FailingWriteBack(const FailingWriteBack&) = delete;
    FailingWriteBack& operator=(const FailingWriteBack&) = delete;

    // How many calls have failed so far.
    static int failures();
};

// While it lives, folder folds the Unicode forms of its names, as APFS and
// HFS+ do, and network shares of their files: a name in either form (й
// composed, or и + combining breve) is the one entry there is, whichever form
// the call names it in. A new entry keeps the form it was made with, or with
// decomposing every new name is stored decomposed, as HFS+ stores them.
// Only the folder's own entries fold, not those of the folders in it. The
// folder need not be there yet.
class FoldingFolder {
public:
    explicit FoldingFolder(const QString& folder, bool decomposing = false);
    ~FoldingFolder();
    FoldingFolder(const FoldingFolder&) = delete;
    FoldingFolder& operator=(const FoldingFolder&) = delete;
};

} // namespace FileSystemDouble
