// Feeds arbitrary bytes to the reader of dictionary files and the results log.
#include "store/LineFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    LineFile::Encoding encoding;
    const QStringList lines = LineFile::decode(bytes, &encoding);
    for (const QString& line : lines) {
        if (line.contains(u'\r') || line.contains(u'\n') || line.contains(QChar(0)))
            std::abort();
    }
    // What was read is written back in its own encoding and read again
    // unchanged.
    if (LineFile::decode(LineFile::encode(lines, encoding)) != lines)
        std::abort();
    return 0;
}
