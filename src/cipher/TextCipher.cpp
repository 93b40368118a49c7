#include "cipher/TextCipher.h"

#include <array>

using namespace CipherConstants;

namespace {

constexpr std::int32_t GeneratorMask = GeneratorModulus - 1;

// Byte -> alphabet index, or -1.
constexpr std::array<std::int8_t, 256> makeIndexTable()
{
    std::array<std::int8_t, 256> table{};
    for (int code = 0; code < 256; ++code) {
        if (code >= 48 && code <= 57)
            table[code] = static_cast<std::int8_t>(code - 48);
        else if (code >= 63 && code <= 90)
            table[code] = static_cast<std::int8_t>(code - 53);
        else if (code >= 97 && code <= 122)
            table[code] = static_cast<std::int8_t>(code - 59);
        else
            table[code] = -1;
    }
    return table;
}
constexpr auto IndexTable = makeIndexTable();

// State after `steps` steps of x -> (a x + c) mod 2^15, by repeated squaring of the map.
std::int32_t jumpAhead(std::int32_t state, std::uint64_t steps, std::int32_t a, std::int32_t c)
{
    std::uint32_t accA = 1, accC = 0;
    std::uint32_t curA = static_cast<std::uint32_t>(a), curC = static_cast<std::uint32_t>(c);
    while (steps) {
        if (steps & 1) {
            accA = (accA * curA) & GeneratorMask;
            accC = (accC * curA + curC) & GeneratorMask;
        }
        curC = ((curA + 1) * curC) & GeneratorMask;
        curA = (curA * curA) & GeneratorMask;
        steps >>= 1;
    }
    return static_cast<std::int32_t>((accA * static_cast<std::uint32_t>(state) + accC) & GeneratorMask);
}

std::int32_t mod(std::int64_t v, std::int32_t m)
{
    return static_cast<std::int32_t>(v % m);
}

} // namespace

int alphabetIndex(unsigned char code)
{
    return IndexTable[code];
}

unsigned char alphabetSymbol(int index)
{
    return static_cast<unsigned char>(index < 10 ? index + 48 : index < 38 ? index + 53 : index + 59);
}

QByteArray ImprontaPassword(QByteArrayView password)
{
    std::int32_t acc = 0;
    auto pass = [&](std::int32_t k) {
        for (char ch : password)
            acc = mod((std::int64_t(acc) + static_cast<unsigned char>(ch)) * k + k, DigestModulus);
    };
    auto mix = [&](std::int32_t k) {
        for (int i = 0; i < DigestRounds; ++i)
            acc = mod(std::int64_t(acc) * k + k, DigestModulus);
    };
    auto half = [&] { return QByteArray::number(acc & 0xFFFF, 16).toUpper().rightJustified(4, '0'); };

    pass(DigestP);
    mix(DigestQ);
    QByteArray digest = half();
    pass(DigestQ);
    mix(DigestP);
    digest += half();
    return digest;
}

KeyValues keyValues(QByteArrayView password)
{
    KeyValues k;
    for (char ch : password) {
        k.seed = mod((std::int64_t(k.seed) + static_cast<unsigned char>(ch)) * A1 + B1, KeyModulus);
        k.multiplierKey = mod((std::int64_t(k.multiplierKey) + k.seed) * A2 + B2, KeyModulus);
        k.incrementKey = mod((std::int64_t(k.incrementKey) + k.multiplierKey) * A3 + B3, KeyModulus);
    }
    return k;
}

void TextCipher::setUp(std::optional<std::int32_t> seed, std::optional<std::int32_t> multiplierKey,
                       std::optional<std::int32_t> incrementKey)
{
    Generatore& g = generatore;
    if (seed)
        g.Stato = *seed;
    if (multiplierKey)
        g.Moltiplicatore = mod(4 * std::int64_t(*multiplierKey) + MultiplierOffset, GeneratorModulus);
    else if (g.Moltiplicatore == 0)
        g.Moltiplicatore = DefaultMultiplier;
    if (incrementKey)
        g.Incremento = mod(2 * std::int64_t(*incrementKey) + IncrementOffset, GeneratorModulus);
    else if (g.Incremento == 0)
        g.Incremento = DefaultIncrement;
}

void TextCipher::CifraTesto(char* data, qsizetype size, std::optional<std::int32_t> seed,
                            std::optional<std::int32_t> multiplierKey, std::optional<std::int32_t> incrementKey)
{
    setUp(seed, multiplierKey, incrementKey);
    Generatore& g = generatore;
    if (size <= 0)
        return;

    // The keystream's low six bits repeat every 64 alphabet bytes, so one table of
    // 64 x 256 bytes enciphers any byte at any place in the cycle.
    std::array<std::uint8_t, 64> xorValues;
    std::uint32_t s = static_cast<std::uint32_t>(g.Stato) & GeneratorMask;
    for (auto& x : xorValues) {
        s = (s * static_cast<std::uint32_t>(g.Moltiplicatore) + static_cast<std::uint32_t>(g.Incremento)) &
            GeneratorMask;
        x = static_cast<std::uint8_t>(s & 63);
    }
    static thread_local std::array<std::uint8_t, 64 * 256> table;
    for (int place = 0; place < 64; ++place)
        for (int code = 0; code < 256; ++code) {
            const int index = IndexTable[code];
            table[place * 256 + code] =
                index < 0 ? static_cast<std::uint8_t>(code) : alphabetSymbol(index ^ xorValues[place]);
        }
    std::array<std::uint32_t, 256> advance; // 256 for an alphabet byte (one place on), else 0
    for (int code = 0; code < 256; ++code)
        advance[code] = IndexTable[code] < 0 ? 0 : 256;

    auto* bytes = reinterpret_cast<std::uint8_t*>(data);
    std::uint32_t place = 0; // place in the cycle, times 256
    std::uint64_t steps = 0; // times 256
    for (qsizetype i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        bytes[i] = table[place + b];
        steps += advance[b];
        place = (place + advance[b]) & (63 * 256);
    }
    // Bring the full state forward by the number of steps taken.
    g.Stato = jumpAhead(g.Stato, steps >> 8, g.Moltiplicatore, g.Incremento);
}

void TextCipher::CifraTesto(QByteArray& text, std::optional<std::int32_t> seed,
                            std::optional<std::int32_t> multiplierKey, std::optional<std::int32_t> incrementKey)
{
    CifraTesto(text.data(), text.size(), seed, multiplierKey, incrementKey);
}

void TextCipher::Processo(char* data, qsizetype size, QByteArrayView password)
{
    const KeyValues k = keyValues(password);
    CifraTesto(data, size, k.seed, k.multiplierKey, k.incrementKey);
}

void TextCipher::Processo(QByteArray& text, QByteArrayView password)
{
    Processo(text.data(), text.size(), password);
}
