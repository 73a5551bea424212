#pragma once

#include "store/FileLock.h"

#include <QString>
#include <functional>
#include <optional>

class Beeper;
class QDialog;
class TypeAhead;

// Every modal pause of a command goes through this interface, so a test can
// script a whole command: the answers to type, the warnings said, the windows
// shown. QtDialogs is what the program uses.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Caption, prompt and default; Cancel returns the default unchanged.
    virtual QString inputBox(const QString& caption, const QString& prompt,
                             const QString& value) = 0;
    // An input box that first takes what was typed ahead of it: the keys typed
    // while the dictation's word played go into it, after the default has
    // been selected, as if typed there.
    virtual QString inputBoxTypedAhead(const QString& caption, const QString& prompt,
                                       const QString& value, TypeAhead& typed) = 0;
    // "Warning" with an exclamation icon and OK.
    virtual void warning(const QString& text) = 0;
    // "Confirm" with a question icon; true only for Yes.
    virtual bool confirm(const QString& text) = 0;
    // The error box in which a failure is reported (reportFailure): stop icon, OK.
    virtual void error(const QString& title, const QString& text) = 0;
    // The open dialog for a dictionary; nothing when the user cancels.
    virtual std::optional<QString> openDictionary(const QString& initialPath) = 0;
    // Shows one of the program's own modal windows and returns when it closes.
    virtual void runModal(QDialog& window) = 0;
    // Says why the program waits, with Cancel to give up, and calls done()
    // every tenth of a second until it returns true; false when the user gave
    // up first.
    virtual bool waitFor(const QString& text, const std::function<bool()>& done) = 0;
};

// How a change of a shared file waits for another copy's turn: the user reads
// which file is busy ("Журнал", "Словарь") and where, and may give up.
LockWait lockWaitWith(Dialogs& dialogs, const QString& file);

// Qt's own dialogs and the program's input box; refusal sounds when the input
// box refuses a key or a paste.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(Beeper& refusal) : refusal_(refusal) {}

    QString inputBox(const QString& caption, const QString& prompt, const QString& value) override;
    QString inputBoxTypedAhead(const QString& caption, const QString& prompt, const QString& value,
                               TypeAhead& typed) override;
    void warning(const QString& text) override;
    bool confirm(const QString& text) override;
    void error(const QString& title, const QString& text) override;
    std::optional<QString> openDictionary(const QString& initialPath) override;
    void runModal(QDialog& window) override;
    bool waitFor(const QString& text, const std::function<bool()>& done) override;

private:
    Beeper& refusal_;
};
