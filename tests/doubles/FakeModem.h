#pragma once

#include "platform/Modem.h"
#include "platform/TelephoneLink.h"

#include <QStringList>

// A modem that dials nothing: it lists the ports it is given, records every number and
// answers as scripted.
class FakeModem : public Modem
{
public:
    QStringList present;
    QStringList dialled; // "port number"
    bool dialAnswer = true;
    QString failure = QStringLiteral("Il modem non risponde");
    int hangUps = 0;
    bool callUp = false;

    QStringList ports() override { return present; }
    bool dial(const QString& port, const QString& number, QString& error) override
    {
        dialled << port + ' ' + number;
        if (!dialAnswer)
            error = failure;
        callUp = dialAnswer;
        return dialAnswer;
    }
    void hangUp() override
    {
        if (callUp)
            ++hangUps;
        callUp = false;
    }
};

class FakeTelephoneLink : public TelephoneLink
{
public:
    QStringList calls;
    bool answer = true;
    bool call(const QString& number) override
    {
        calls << number;
        return answer;
    }
};
