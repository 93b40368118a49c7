#pragma once

#include "platform/Modem.h"

#include <QByteArray>
#include <memory>

class QSerialPort;

// A Hayes-compatible modem on a serial port. Each command waits for the modem's answer for a
// bounded time on the calling thread; every failure closes the port again.
class SerialModem : public Modem
{
public:
    // candidates: the ports to try; empty means every serial port of the system.
    explicit SerialModem(const QStringList& candidates = {});
    ~SerialModem() override;

    QStringList ports() override;
    bool dial(const QString& port, const QString& number, QString& error) override;
    void hangUp() override;

    // How long the modem may take to answer, in milliseconds.
    int probeTimeout = 800;
    int commandTimeout = 5000;
    int dialTimeout = 60000;

private:
    enum class Answer {
        Ok,
        Error,
        NoCarrier,
        Busy,
        NoDialtone,
        NoAnswer,
        Lost,    // the port failed or vanished
        Silence, // no answer in time
    };
    bool open(const QString& port);
    void close();
    Answer command(const QByteArray& text, int timeout);

    QStringList m_candidates;
    std::unique_ptr<QSerialPort> m_port;
    QByteArray m_pending;
};
