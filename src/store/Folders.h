#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The program reaches HomeDir and DictDir by making them the working folder and
// then using relative names. Names typed by the user or read from a dictionary
// are used verbatim as file names, but never as paths.

// Makes path the working folder; on failure raises the platform's I/O error
// ("File not found", "File access denied", ...).
void EnterFolder(const QString& path);
// The working folder as an absolute path.
QString CurrentFolder();

// Creates the folder name in the working folder; false when it exists (also
// under the same letters in another Unicode form), the name is not a plain
// file name, or the system refuses.
bool MakeDictionaryFolder(const QString& name);
// Deletes term + ".wav" in the working folder (as FindFile finds it, and its
// name in the other Unicode form too), unless it is the entry spared; any
// failure is ignored.
void DeleteSoundFile(const QString& term, const QString& spared = {});

// The name a new recording of term is saved under: term + ".wav", its letters
// composed (NFC), so й and ё are one letter each whatever form they were
// typed or read in.
QString SoundFileName(const QString& term);

// The entry of the working folder whose name equals name without regard to
// letter case, or failing that is the same letters in another Unicode form
// (й as и + combining breve, as file names made on a Mac or copied through
// some tools are written); the exact name wins. Empty when there is none or
// name is not a plain file name.
QString FindFile(const QString& name);
// The absolute path as it stands on disk when some of its folders or its file
// are named there with the same letters in the other Unicode form (a path
// typed with й for a folder made on a Mac); the path itself when it is there
// as it is, or not there in any form.
QString PathAsOnDisk(const QString& path);
// Deletes the entries beside path whose names are path's name in another
// Unicode form, once path itself is there: a recording just saved replaces
// the old one under whichever form it was named.
void RemoveOtherForms(const QString& path);

// Whether name can stand for one entry of a folder: not empty, not "." or
// "..", no "/" and no NUL.
bool IsPlainFileName(const QString& name);

// Whether a file called name fits the name limit of folder's file system,
// counted in the bytes the name takes on disk.
bool FitsNameLimit(const QString& folder, const QString& name);
// Opens path (following links) for reading when it is a regular file of at
// most maxBytes; -1 otherwise, with the reason in *cause when asked: the
// system's text, "Is a directory", "Not a regular file" or "File too large",
// and in *tooLarge whether it was the size.
// Never waits: a FIFO or a device is refused before it is read.
int OpenRegularFile(const QString& path, qint64 maxBytes, QString* cause = nullptr,
                    bool* tooLarge = nullptr);
// Whether fd is a file of a network file system (NFS, SMB, FUSE such as
// sshfs), whose client may hand out cached bytes and sizes and keeps what is
// written until it is synced or closed.
bool OnNetworkFileSystem(int fd);
// Whether fd is a file of an SMB share. Its server enforces byte-range locks
// as Windows does: while one computer holds a lock on a file, no other can
// even read the locked bytes, and every other open of the file first waits
// for the lock to be handed to the server.
bool OnSmbShare(int fd);
// The same two for a file system type, as statfs tells it (f_type).
bool IsNetworkFileSystemType(unsigned long type);
bool IsSmbFileSystemType(unsigned long type);
// Reads the whole regular file path (see OpenRegularFile) up to its end, as
// the file system holds it now: on a network file system (NFS, SMB, FUSE such
// as sshfs) past the client's cache, whose size of the file may be many
// seconds old. Nothing, with the reason in *cause, when the file cannot be
// read or holds more than maxBytes (then *tooLarge is set).
std::optional<QByteArray> ReadFresh(const QString& path, qint64 maxBytes, QString* cause = nullptr,
                                    bool* tooLarge = nullptr);
// Whether path (following links) names something other than a regular file:
// a folder, a FIFO, a device, a socket. False when nothing is there.
bool IsSpecialFile(const QString& path);
// Whether the two names are one entry of the file system (links not followed).
bool SameEntry(const QString& a, const QString& b);
// Whether the two names lead to one file (links followed).
bool SameFile(const QString& a, const QString& b);
// Writes the folder holding path to disk, so that a file just renamed into it
// stays there after a power cut. Best effort: a file system that cannot sync
// folders still has the file.
void SyncFolderOf(const QString& path);
// Writes the folder to disk; false when the sync reports an error (EIO: a
// failing stick, a lost server). A folder that cannot be opened for reading,
// or a file system that cannot sync folders, counts as synced.
bool SyncFolder(const QString& folder);

// The platform's text for a system error code.
QString IoErrorText(int errnoValue);
