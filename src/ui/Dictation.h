#pragma once

#include "store/ErrorRecord.h"

#include <QString>
#include <QStringList>
#include <functional>

// One dictation over a list of terms: the rule at the heart of the program.
// It draws a term, has it played and asks for it; a wrong answer beeps and
// counts, from the second wrong try on the same word the reminder shows it,
// a word that needed any wrong try comes back later, and "0" abandons the
// test. An answer is right when it is the term's letters exactly, case and
// blanks included, whether they are written composed or decomposed (й or
// и + combining breve). It knows nothing of windows: the program hands it
// five calls.
class Dictation {
public:
    struct Calls {
        // Plays the term's sound to its end; false when it could not be opened
        // (the word then counts as answered).
        std::function<bool(const QString& term)> play;
        // The learner's answer; empty when cancelled.
        std::function<QString()> ask;
        // The warning sound of a wrong answer.
        std::function<void()> beep;
        // Shows the right spelling, from the second wrong try on a word.
        std::function<void(const QString& term)> remind;
        // A fresh seed for the next draw.
        std::function<quint32()> seed;
    };

    struct Outcome {
        bool completed = false; // every word was mastered; false when abandoned
        int errorsTotal = 0;    // every wrong try of the whole test
        // Each wrong try in the order given: the term asked and what was typed.
        QList<ErrorRecord::WrongTry> wrongTries;
    };

    explicit Dictation(Calls calls) : calls_(std::move(calls)) {}

    // Asks until every term of `terms` has been answered right at its first
    // asking; mastered terms leave the list as they go.
    Outcome run(QStringList& terms) const;

private:
    Calls calls_;
};
