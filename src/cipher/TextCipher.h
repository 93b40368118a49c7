#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// The generator record of the text cipher: a linear congruential generator modulo 2^15.
struct Generatore
{
    std::int32_t Stato = 0;
    std::int32_t Moltiplicatore = 0;
    std::int32_t Incremento = 0;
};

// The constants below are the encoded file format: a file encoded with one set can be
// decoded only with the same set. Never change them.
namespace CipherConstants {
constexpr std::int32_t DigestModulus = 1048573; // largest prime below 2^20
constexpr std::int32_t DigestP = 1741;
constexpr std::int32_t DigestQ = 1021;
constexpr int DigestRounds = 7;

constexpr std::int32_t KeyModulus = 4093; // largest 12-bit prime
constexpr std::int32_t A1 = 797, B1 = 211;
constexpr std::int32_t A2 = 613, B2 = 389;
constexpr std::int32_t A3 = 907, B3 = 127;

constexpr std::int32_t GeneratorModulus = 1 << 15;
// Multiplier = (4 k2 + 8197) mod 2^15, always 1 mod 4; increment = (2 k3 + 12345) mod 2^15, always odd.
constexpr std::int32_t MultiplierOffset = 8197;
constexpr std::int32_t IncrementOffset = 12345;
constexpr std::int32_t DefaultMultiplier = 21;
constexpr std::int32_t DefaultIncrement = 13;
} // namespace CipherConstants

// The 8 upper-case hexadecimal digits that stand for a password in an encoded file's
// header. The password is taken as bytes.
QByteArray ImprontaPassword(QByteArrayView password);

struct KeyValues
{
    std::int32_t seed = 0;
    std::int32_t multiplierKey = 0;
    std::int32_t incrementKey = 0;
};

// The key schedule: three values below the key modulus derived from the password.
KeyValues keyValues(QByteArrayView password);

// Alphabet index of a byte (0..63), or -1 outside the 64-symbol alphabet.
int alphabetIndex(unsigned char code);
// Byte of an alphabet index (0..63).
unsigned char alphabetSymbol(int index);

// The text cipher. It replaces every alphabet byte by another alphabet byte under the
// generator's keystream and leaves every other byte alone; it is its own inverse. The
// generator carries over from one call to the next, so a long text can be enciphered
// block after block: Processo on the first block, CifraTesto without keys on the rest.
class TextCipher
{
public:
    // Long texts go 32 bytes at a time through the processor's AVX2 unit when it has one and
    // it is allowed, byte by byte otherwise; both give the same bytes. The byte loop alone can
    // be asked for, to check it on a machine that has the unit.
    enum class Pass {
        Widest, // the wide pass where the processor has it
        Bytes,  // the byte loop only
    };

    explicit TextCipher(Pass pass = Pass::Widest)
        : m_pass(pass)
    {
    }

    // The generator as the last call left it.
    const Generatore& generatore() const { return m_generatore; }

    // Enciphers `data` in place. A key that is not given keeps the generator's field
    // (or sets its default when the field is still zero).
    void CifraTesto(char* data, qsizetype size, std::optional<std::int32_t> seed = {},
                    std::optional<std::int32_t> multiplierKey = {}, std::optional<std::int32_t> incrementKey = {});
    void CifraTesto(QByteArray& text, std::optional<std::int32_t> seed = {},
                    std::optional<std::int32_t> multiplierKey = {}, std::optional<std::int32_t> incrementKey = {});

    // Sets the generator from the password and enciphers `text` in place.
    void Processo(QByteArray& text, QByteArrayView password);
    void Processo(char* data, qsizetype size, QByteArrayView password);

    // Whether this processor has the wide pass.
    static bool widePassAvailable();

private:
    void setUp(std::optional<std::int32_t> seed, std::optional<std::int32_t> multiplierKey,
               std::optional<std::int32_t> incrementKey);

    Pass m_pass;
    Generatore m_generatore;
};
