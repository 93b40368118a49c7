#pragma once

#include <QCoreApplication>
#include <QRandomGenerator>

// The seed of a test's random choices: PRAVENTO_TEST_SEED when set, so that a failing run can
// be replayed with the same choices, else a new one. Either way it is printed with the command
// that replays it.
inline quint32 testSeed()
{
    bool given = false;
    quint32 seed = qEnvironmentVariable("PRAVENTO_TEST_SEED").toUInt(&given);
    if (!given)
        seed = QRandomGenerator::global()->generate();
    qInfo("%s seed %u; to replay: PRAVENTO_TEST_SEED=%u ctest -R '^%s$'", given ? "given" : "random", seed, seed,
          qPrintable(QCoreApplication::applicationName()));
    return seed;
}
