#pragma once

#include <QLockFile>
#include <QString>

// Held around every change of a shared file (the results log, a dictionary),
// so copies of the program sharing it take turns and none loses the other's
// change. The lock is the path + ".lock", beside the name the program uses
// (never beside what a link leads to, which may be anywhere); each change
// holds it for milliseconds and never across a window the user keeps open.
//
// Taking it never freezes:
// - a lock held by a live copy is waited for a few seconds at most, then
//   "Cannot create file <path>" is raised;
// - a lock left by a copy that died on this machine is taken over at once;
// - a lock nobody holds open (an empty or unreadable one, or one written on
//   another computer, whose process id proves nothing here) is taken over
//   after that wait;
// - when no lock can exist beside the file at all (a folder or another
//   non-file stands at its name, the folder cannot take new files) the change
//   goes ahead unlocked: every copy is in the same position, and the write
//   itself says whether the file can be changed.
class FileLock {
public:
    explicit FileLock(const QString& path);

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // How long a lock held by someone else is waited for, in milliseconds.
    static constexpr int waitMs = 1500;

private:
    void takeOver();

    QLockFile lock_;
};
