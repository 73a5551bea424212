#pragma once

#include "ui/Dialogs.h"
#include "ui/TypeAhead.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

// Dialogs that answer from a script and remember what was asked, so a test can
// run a whole command.
class ScriptedDialogs : public Dialogs {
public:
    struct Call {
        QString kind; // "input", "warning", "confirm", "error", "open", "modal", "wait"
        QString caption;
        QString text; // prompt, message or window objectName
        QString value;
    };

    // Answers, taken in order. nullopt cancels (an input box then returns its
    // default, the open dialog returns nothing).
    std::deque<std::optional<QString>> inputs;
    std::deque<bool> confirms;
    std::deque<std::optional<QString>> opens;
    // What to do while one of the program's own windows is shown modally, by
    // objectName. Without an entry the window is shown and closed at once.
    std::map<QString, std::function<void(QDialog&)>> modal;
    // The windows, by objectName, that their handler in `modal` left open;
    // each is hidden all the same, so a test that expects its steps to close
    // the window must look here.
    QStringList leftOpen;

    // What the user does in an input box: types a text and presses OK, or
    // presses Cancel (the box then returns its default).
    struct Reply {
        std::optional<QString> typed;
        static Reply ok(QString text) { return {std::move(text)}; }
        static Reply cancel() { return {}; }
    };
    // Answers input boxes once `inputs` is used up; nothing when it has no
    // answer for that box.
    std::function<std::optional<Reply>(const Call&)> answer;

    // Answers a dictation right: each question with the term being played,
    // the result dialog's name prompt with name(). Other boxes are left to
    // `inputs`.
    void answerDictation(std::function<QString()> played, std::function<QString()> name)
    {
        answer = [played = std::move(played),
                  name = std::move(name)](const Call& call) -> std::optional<Reply> {
            if (call.caption == "СЛОВАРЬ" && call.text == "Введи,дружок,услышанное слово")
                return Reply::ok(played());
            if (call.text == "Ваше имя, филолог.")
                return Reply::ok(name());
            return std::nullopt;
        };
    }

    std::vector<Call> calls;

    QStringList texts(const QString& kind) const
    {
        QStringList result;
        for (const Call& call : calls) {
            if (call.kind == kind)
                result << call.text;
        }
        return result;
    }

    QString inputBox(const QString& caption, const QString& prompt, const QString& value) override
    {
        calls.push_back({"input", caption, prompt, value});
        if (inputs.empty() && answer) {
            if (const std::optional<Reply> reply = answer(calls.back()))
                return reply->typed.value_or(value);
        }
        const std::optional<QString> scripted = take(inputs, "input box");
        return scripted ? *scripted : value;
    }
    // What each typed-ahead input box was handed, in order.
    QStringList typedAhead;
    QString inputBoxTypedAhead(const QString& caption, const QString& prompt, const QString& value,
                               TypeAhead& typed) override
    {
        // The box's own event loop would deliver what is still on its way.
        QCoreApplication::processEvents();
        typedAhead << typed.text();
        return inputBox(caption, prompt, value);
    }
    void warning(const QString& text) override
    {
        calls.push_back({"warning", "Warning", text, {}});
    }
    bool confirm(const QString& text) override
    {
        calls.push_back({"confirm", "Confirm", text, {}});
        return take(confirms, "confirmation");
    }
    void error(const QString& title, const QString& text) override
    {
        calls.push_back({"error", title, text, {}});
    }
    std::optional<QString> openDictionary(const QString& initialPath) override
    {
        calls.push_back({"open", {}, {}, initialPath});
        return take(opens, "open dialog");
    }
    // How long the user waits when the program says it waits, before giving
    // up; without it, the wait goes on until the program ends it.
    std::optional<int> giveUpAfterMs;
    bool waitFor(const QString& text, const std::function<bool()>& done) override
    {
        calls.push_back({"wait", {}, text, {}});
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (giveUpAfterMs && waited.elapsed() >= *giveUpAfterMs)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    void runModal(QDialog& window) override
    {
        calls.push_back({"modal", window.windowTitle(), window.objectName(), {}});
        window.show();
        QCoreApplication::processEvents();
        if (auto handler = modal.find(window.objectName()); handler != modal.end()) {
            handler->second(window);
            QCoreApplication::processEvents();
            if (window.isVisible())
                leftOpen << window.objectName();
        } else {
            window.close();
            QCoreApplication::processEvents();
        }
        window.hide();
    }

private:
    template <typename T> static T take(std::deque<T>& queue, const char* what)
    {
        if (queue.empty())
            throw std::runtime_error(std::string("the script has no answer for the ") + what);
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// Hands every pause on to another set of dialogs, which a test may change
// while the program runs: from its script to Qt's own dialogs and back.
class RelayDialogs : public Dialogs {
public:
    explicit RelayDialogs(Dialogs& target) : target(&target) {}
    Dialogs* target;

    QString inputBox(const QString& caption, const QString& prompt, const QString& value) override
    {
        return target->inputBox(caption, prompt, value);
    }
    QString inputBoxTypedAhead(const QString& caption, const QString& prompt, const QString& value,
                               TypeAhead& typed) override
    {
        return target->inputBoxTypedAhead(caption, prompt, value, typed);
    }
    void warning(const QString& text) override { target->warning(text); }
    bool confirm(const QString& text) override { return target->confirm(text); }
    void error(const QString& title, const QString& text) override { target->error(title, text); }
    std::optional<QString> openDictionary(const QString& initialPath) override
    {
        return target->openDictionary(initialPath);
    }
    void runModal(QDialog& window) override { target->runModal(window); }
    bool waitFor(const QString& text, const std::function<bool()>& done) override
    {
        return target->waitFor(text, done);
    }
};
