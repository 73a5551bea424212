#pragma once

#include <QString>

// The program reaches HomeDir and DictDir by making them the working folder and
// then using relative names. Names typed by the user or read from a dictionary
// are used verbatim as file names, but never as paths.

// Makes path the working folder; on failure raises the platform's I/O error
// ("File not found", "File access denied", ...).
void EnterFolder(const QString& path);
// The working folder as an absolute path.
QString CurrentFolder();

// Creates the folder name in the working folder; false when it exists, the
// name is not a plain file name, or the system refuses.
bool MakeDictionaryFolder(const QString& name);
// Deletes term + ".wav" in the working folder; any failure is ignored.
void DeleteSoundFile(const QString& term);

// The entry of the working folder whose name equals name without regard to
// letter case (the exact name wins); empty when there is none or name is not
// a plain file name.
QString FindFile(const QString& name);

// Whether name can stand for one entry of a folder: not empty, not "." or
// "..", no "/" and no NUL.
bool IsPlainFileName(const QString& name);

// Whether a file called name fits the name limit of folder's file system,
// counted in the bytes the name takes on disk.
bool FitsNameLimit(const QString& folder, const QString& name);

// The platform's text for a system error code.
QString IoErrorText(int errnoValue);
