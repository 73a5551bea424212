#pragma once

#include "ScriptedDialogs.h"

#include <QTest>

// The last resort of a test or benchmark program: a failure that escaped its
// handler fails the test that runs, or ends a program that runs none, where
// a real error box would wait for a click that never comes.
class EscapedFailures : public ScriptedDialogs {
public:
    void error(const QString& title, const QString& text) override
    {
        ScriptedDialogs::error(title, text);
        const QByteArray message = "A failure escaped its handler: " + text.toUtf8();
        if (!QTest::currentTestFunction())
            qFatal("%s", message.constData());
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }
};
