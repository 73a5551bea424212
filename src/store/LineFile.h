#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// The text format of dictionary files and the results log: Windows-1251 lines,
// each written with CR LF. A file a text editor saved as UTF-8 is read as
// UTF-8 and written back so.
namespace LineFile {

// How a file's text is stored. The program writes new files in Windows-1251;
// a file is written back in the encoding it was read in.
enum class Encoding {
    Windows1251,
    Utf8,
    Utf8WithBom, // UTF-8 behind the byte-order mark EF BB BF
};
// The encoding of file bytes (up to a NUL, where the text ends): UTF-8 with
// its BOM when they start with one; UTF-8 when they are valid UTF-8 holding
// any character beyond ASCII (Russian text in Windows-1251 practically never
// is: every letter would have to be followed by one to three signs such as
// Ё, ё or №);
// Windows-1251 otherwise, where an ASCII file is the same in both.
Encoding encodingOf(QByteArrayView bytes);

// Splits file bytes into lines: breaks at CR, LF or CR LF (LF CR is two
// breaks); a NUL ends the text; a final break adds no empty line. The text is
// decoded as encodingOf says, which *encoding is told when asked; letters
// are kept in the form they were written in.
QStringList decode(const QByteArray& bytes, Encoding* encoding = nullptr);
// The same in two steps, for a reader that keeps views into one text: the
// text up to a NUL, and its lines.
QString decodeText(const QByteArray& bytes, Encoding* encoding = nullptr);
QList<QStringView> splitLines(QStringView text);
// Every line followed by CR LF, behind the BOM for Utf8WithBom; no lines give
// no bytes but the BOM. A line decoded from the same encoding gets back its
// own bytes.
QByteArray encode(const QStringList& lines, Encoding encoding = Encoding::Windows1251);

// The largest line file read. A dictionary of a million terms takes 13 MB and
// a results log of a million rows 59 MB; this much text already costs close to
// a gigabyte once split into lines.
inline constexpr qint64 maxFileBytes = qint64(64) << 20;

// The whole file's bytes as the file system holds them now (see ReadFresh);
// "File %s is too large" when it is larger than maxFileBytes, "Cannot open
// file %s" when it is no regular file or cannot be read.
QByteArray read(const QString& path);
// Reads the whole file (see read) and splits it into lines (see decode).
QStringList load(const QString& path, Encoding* encoding = nullptr);
// Raised by a write whose mayCommit said no, or whose new file was taken
// away before it could commit it: nothing was changed.
class NotCommitted : public std::exception {
public:
    const char* what() const noexcept override { return "not committed"; }
};

// What a write under a lock is told (see FileLock::guard). mayCommit is asked
// right before the file changes. newName, when not empty, is the name the new
// file has beside the file until it takes the file's place: one who takes the
// lock over removes the file of that name, so a write held up after mayCommit
// said yes (a stopped process, a request the network delayed) finds it gone
// and commits nothing.
struct Guard {
    std::function<bool()> mayCommit;
    QString newName;
};

// Where a write to path makes its new file of that name: beside the file that
// changes, which for a link is the file it leads to.
QString newFilePath(const QString& path, const QString& newName);

// Replaces the file: writes a new file beside it with the old one's mode and
// group (and owner, for root), syncs it, renames it into place and syncs the
// folder, so readers see the old file or the new one, never a part. Where the
// folder does not let the file be replaced (a read-only folder, a sticky one
// whose file is another user's) or the new file could not keep the old one's
// group, the file itself is written in place, after its new size has been
// claimed on disk. "Cannot create file %s" when that fails, a sync reports an
// error, or something other than a regular file (a device, a FIFO, a folder)
// stands there; the old file is then left as it was. A link is written
// through. The lines are encoded as encode does. guard.mayCommit, when
// given, is asked right before the file changes; when it says no, or the new
// file was taken away meanwhile, nothing changes and NotCommitted is raised.
void save(const QString& path, const QStringList& lines, Encoding encoding = Encoding::Windows1251,
          const Guard& guard = {});
// The same for bytes: writes the parts one after the other.
void write(const QString& path, const QList<QByteArray>& parts, const Guard& guard = {});

// The text with its letters composed (NFC): и + combining breve becomes й,
// е + combining diaeresis ё.
QString composed(const QString& text);
// Whether two texts are the same letters, whichever form they are written in.
bool sameLetters(const QString& a, const QString& b);

// Whether the text survives a round trip through Windows-1251.
bool representable(const QString& text);

} // namespace LineFile
