/*
 * Talks to a Hayes modem over a QSerialPort at 9600 baud, 8N1, no flow control, one blocking
 * command at a time. open and close bracket every use. command writes a line and scans the replies
 * for a final result code. ports probes each candidate with AT and closes it again. dial resets
 * with ATZ and then dials, and only a successful dial leaves the port open for hangUp.
 */
#include "platform/linux/SerialModem.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

SerialModem::SerialModem(const QStringList& candidates)
    : m_candidates(candidates)
{
}

SerialModem::~SerialModem()
{
    close();
}

bool SerialModem::open(const QString& port)
{
    // Any earlier port is closed first, so the object holds at most one port.
    close();
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(port);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_port.reset();
        return false;
    }
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Bytes left over in the driver's buffers are thrown away so they are not read as answers.
    m_port->clear();
    m_pending.clear();
    return true;
}

void SerialModem::close()
{
    if (m_port) {
        if (m_port->isOpen())
            m_port->close();
        m_port.reset();
    }
    m_pending.clear();
}

// Sends one command line and reads lines until a final result code. The modem's echo of the
// command and any other line in between are passed over.
SerialModem::Answer SerialModem::command(const QByteArray& text, int timeout)
{
    if (!m_port || !m_port->isOpen())
        return Answer::Lost;
    // Partial lines left by an earlier command are dropped.
    m_pending.clear();
    m_port->write(text + '\r');
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        if (m_port->bytesToWrite() > 0)
            m_port->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
        if (m_port->bytesAvailable() == 0
            && !m_port->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // A timeout only loops back to recheck the deadline; any other port error means the
            // modem is gone.
            if (m_port->error() != QSerialPort::NoError && m_port->error() != QSerialPort::TimeoutError)
                return Answer::Lost;
            continue;
        }
        m_pending += m_port->readAll();
        int end;
        // A line ends at \n, or at \r when there is no \n. For example, "AT\r\r\nOK\r\n" yields
        // "AT", which is passed over, and then "OK", which returns Ok.
        while ((end = m_pending.indexOf('\n')) >= 0 || (end = m_pending.indexOf('\r')) >= 0) {
            const QByteArray line = m_pending.left(end).trimmed().toUpper();
            m_pending.remove(0, end + 1);
            if (line == "OK")
                return Answer::Ok;
            if (line == "ERROR")
                return Answer::Error;
            if (line == "NO CARRIER")
                return Answer::NoCarrier;
            if (line == "BUSY")
                return Answer::Busy;
            if (line == "NO DIALTONE" || line == "NO DIAL TONE")
                return Answer::NoDialtone;
            if (line == "NO ANSWER")
                return Answer::NoAnswer;
        }
    }
    return Answer::Silence;
}

QStringList SerialModem::ports()
{
    QStringList candidates = m_candidates;
    if (candidates.isEmpty())
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            candidates << info.systemLocation();
    QStringList found;
    for (const QString& port : std::as_const(candidates)) {
        // A port counts only if it opens and answers AT with OK within probeTimeout; it is closed
        // either way, so ports leaves no port open.
        if (open(port) && command("AT", probeTimeout) == Answer::Ok)
            found << port;
        close();
    }
    return found;
}

bool SerialModem::dial(const QString& port, const QString& number, QString& error)
{
    auto fail = [&](Answer answer) {
        switch (answer) {
        case Answer::Busy: error = QStringLiteral("Il numero è occupato."); break;
        case Answer::NoDialtone:
            error = QStringLiteral("Manca il segnale di linea: controllare il cavo del telefono.");
            break;
        case Answer::NoCarrier:
        case Answer::NoAnswer: error = QStringLiteral("La chiamata non è riuscita."); break;
        case Answer::Error: error = QStringLiteral("Il modem ha rifiutato il comando."); break;
        case Answer::Lost: error = QStringLiteral("Il collegamento con il modem si è interrotto."); break;
        default: error = QStringLiteral("Il modem non risponde."); break;
        }
        // Every failed command closes the port; an empty number returns before the port is opened.
        close();
        return false;
    };
    if (number.isEmpty()) {
        error = QStringLiteral("Nessun numero da comporre.");
        return false;
    }
    if (!open(port)) {
        error = QStringLiteral("Impossibile aprire la porta %1.").arg(port);
        return false;
    }
    Answer answer = command("ATZ", commandTimeout);
    if (answer != Answer::Ok)
        return fail(answer);
    // The semicolon keeps the modem in command mode: a voice call, picked up by the user.
    answer = command("ATDT" + number.toLatin1() + ';', dialTimeout);
    if (answer != Answer::Ok)
        return fail(answer);
    return true;
}

void SerialModem::hangUp()
{
    if (!m_port)
        return;
    // The answer to ATH is not checked; the port is closed whatever it is.
    command("ATH", commandTimeout);
    close();
}
