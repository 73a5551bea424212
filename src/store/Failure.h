#pragma once

#include <QString>
#include <exception>

// A failure the user is told about. The message is the text the user reads;
// the handler it escapes shows it in the error box (see ui/Handler).
class Failure : public std::exception {
public:
    explicit Failure(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};
