#include "ui/Dictation.h"

#include "store/LineFile.h"

#include <QRandomGenerator>

// The counters and the pick are plain ints on purpose. Kept to 8 bits they
// would wrap: after 256 wrong tries the total would read 0, the 256th wrong
// try of one asking would look like none and let the word leave as mastered,
// and a list of more than 256 terms would ask only its first 256 until it
// shrank. Each of those is a wrong result that a learner or a teacher would
// take for the truth.
Dictation::Outcome Dictation::run(QStringList& terms) const
{
    Outcome outcome;
    while (!terms.isEmpty()) {
        // Seeded afresh before every draw.
        QRandomGenerator random(calls_.seed());
        const int pick = int(random.bounded(quint32(terms.size())));
        const QString term = terms[pick];

        int errorsOnWord = 0;
        QString answer;
        do {
            answer = calls_.play(term) ? calls_.ask() : term;
            if (!LineFile::sameLetters(answer, term) && !answer.isEmpty()) {
                if (answer == "0")
                    return outcome;
                ++errorsOnWord;
                calls_.beep();
                ++outcome.errorsTotal;
                outcome.wrongTries.append({term, answer});
                if (errorsOnWord > 1)
                    calls_.remind(term);
            }
        } while (!LineFile::sameLetters(answer, term));

        if (errorsOnWord == 0)
            terms.removeAt(pick);
    }
    outcome.completed = true;
    return outcome;
}
