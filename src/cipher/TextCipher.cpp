/*
 * Implements the text cipher and the password helpers it uses. Processo derives three keys from
 * the password with keyValues, and CifraTesto then fixes the generator fields through setUp.
 * CifraTesto builds the next 64 keystream values, spreads them into a table of place by byte, and
 * runs the AVX2 pass over whole 32-byte blocks where allowed, then the byte loop on the rest.
 * Last, it moves the stored state on by the number of alphabet bytes, so the next keyless call
 * continues the same keystream.
 */
#include "cipher/TextCipher.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PV_CIPHER_AVX2 1
#include <immintrin.h>
#else
#define PV_CIPHER_AVX2 0
#endif

using namespace CipherConstants;

namespace {

// 0x7FFF. Masking a wrapped 32-bit unsigned product with it gives the exact result mod 2^15,
// because the low 15 bits survive the wrap.
constexpr std::int32_t GeneratorMask = GeneratorModulus - 1;

// Byte -> alphabet index, or -1.
constexpr std::array<std::int8_t, 256> makeIndexTable()
{
    std::array<std::int8_t, 256> table{};
    for (int code = 0; code < 256; ++code) {
        // Three ranges cover 10 + 28 + 26 = 64 symbols. For example, 'A' (65) becomes 65 - 53 =
        // 12, '?' becomes 10 and 'z' becomes 63.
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
    // acc is the map built so far, x -> accA x + accC, and cur is the map for 2^k steps. For steps
    // = 5 (binary 101), the loop takes the single step, skips the double step and takes the
    // quadruple step.
    std::uint32_t accA = 1, accC = 0;
    std::uint32_t curA = static_cast<std::uint32_t>(a), curC = static_cast<std::uint32_t>(c);
    while (steps) {
        if (steps & 1) {
            accA = (accA * curA) & GeneratorMask;
            // cur is applied after acc: curA (accA x + accC) + curC. All maps are powers of the
            // same step, so the order makes no difference.
            accC = (accC * curA + curC) & GeneratorMask;
        }
        // Squaring gives (a, c) composed with itself = (a^2, a c + c). curC is updated before curA
        // because it needs the old curA.
        curC = ((curA + 1) * curC) & GeneratorMask;
        curA = (curA * curA) & GeneratorMask;
        steps >>= 1;
    }
    return static_cast<std::int32_t>((accA * static_cast<std::uint32_t>(state) + accC) & GeneratorMask);
}

#if PV_CIPHER_AVX2
// 0xFF where low <= byte <= high, else 0.
__attribute__((target("avx2"))) inline __m256i inRange(__m256i v, char low, char high)
{
    // Bytes below `low` wrap to large unsigned offsets, so the min differs from the offset and the
    // lane gets 0. For '?'..'Z', 'A' has offset 2 <= 27 and gets 0xFF.
    const __m256i offset = _mm256_sub_epi8(v, _mm256_set1_epi8(low));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(char(high - low))), offset);
}

// The cipher pass 32 bytes at a time: each byte's place in the 64 cycle is the count of
// alphabet bytes before it, found by a prefix sum, so no byte waits for the one before.
// `size` is a multiple of 32; returns the number of alphabet bytes.
__attribute__((target("avx2"))) std::uint64_t cipherWide(std::uint8_t* bytes, qsizetype size,
                                                         const std::array<std::uint8_t, 64>& xorValues)
{
    // shuffle_epi8 looks up only within its own 128-bit lane, so each 16-entry quarter is copied
    // into both lanes.
    __m256i quarters[4];
    for (int q = 0; q < 4; ++q)
        quarters[q] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(xorValues.data() + 16 * q)));
    const __m256i one = _mm256_set1_epi8(1), sixtyThree = _mm256_set1_epi8(63);
    std::uint64_t count = 0;
    for (qsizetype i = 0; i < size; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(bytes + i);
        const __m256i v = _mm256_loadu_si256(at);
        const __m256i digit = inRange(v, '0', '9'), upper = inRange(v, '?', 'Z'), lower = inRange(v, 'a', 'z');
        const __m256i alphabet = _mm256_or_si256(digit, _mm256_or_si256(upper, lower));
        // Bytes outside the alphabet get base 0 and a meaningless index. The final blend discards
        // it.
        const __m256i base = _mm256_or_si256(_mm256_and_si256(digit, _mm256_set1_epi8(48)),
                                             _mm256_or_si256(_mm256_and_si256(upper, _mm256_set1_epi8(53)),
                                                             _mm256_and_si256(lower, _mm256_set1_epi8(59))));
        const __m256i index = _mm256_sub_epi8(v, base);

        // Alphabet bytes up to and including each byte, within each 16-byte lane, then
        // carried from the low lane into the high one.
        const __m256i ones = _mm256_and_si256(alphabet, one);
        // _mm256_slli_si256 shifts each 16-byte lane on its own, so these four steps give an
        // inclusive prefix count per lane.
        __m256i sum = _mm256_add_epi8(ones, _mm256_slli_si256(ones, 1));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 2));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 8));
        // Index 15 copies each lane's last byte, which is that lane's total, across the lane.
        const __m256i lowTotal = _mm256_shuffle_epi8(sum, _mm256_set1_epi8(15));
        // With 0x08 the low lane is zeroed and the high lane receives the low lane's total, so
        // only the high half is carried.
        sum = _mm256_add_epi8(sum, _mm256_permute2x128_si256(lowTotal, lowTotal, 0x08));
        // The inclusive count minus one is the number of earlier alphabet bytes in the block.
        // Adding the count from earlier blocks gives the cycle place. If count is 62, the block's
        // first two alphabet bytes land on places 62 and 63, and the third on 0.
        const __m256i place = _mm256_and_si256(
            _mm256_add_epi8(_mm256_sub_epi8(sum, one), _mm256_set1_epi8(char(count & 63))), sixtyThree);

        // The keystream value at each place: one 16-entry lookup per quarter of the cycle,
        // chosen by the place's bits 4 and 5.
        const __m256i bit4 = _mm256_slli_epi16(place, 3), bit5 = _mm256_slli_epi16(place, 2);
        // A 16-bit shift by 3 moves each byte's bit 4 into its bit 7, which blendv tests. Bits
        // that spill into the neighbouring byte land below bit 7. Shifting by 2 does the same for
        // bit 5.
        const __m256i firstHalf = _mm256_blendv_epi8(_mm256_shuffle_epi8(quarters[0], place),
                                                     _mm256_shuffle_epi8(quarters[1], place), bit4);
        const __m256i secondHalf = _mm256_blendv_epi8(_mm256_shuffle_epi8(quarters[2], place),
                                                      _mm256_shuffle_epi8(quarters[3], place), bit4);
        const __m256i mixed = _mm256_xor_si256(index, _mm256_blendv_epi8(firstHalf, secondHalf, bit5));

        // Back from index to byte: 0-9 digits, 10-37 '?' to 'Z', 38-63 small letters.
        const __m256i symbol = _mm256_add_epi8(
            _mm256_add_epi8(mixed, _mm256_set1_epi8(48)),
            _mm256_add_epi8(_mm256_and_si256(_mm256_cmpgt_epi8(mixed, _mm256_set1_epi8(9)), _mm256_set1_epi8(5)),
                            _mm256_and_si256(_mm256_cmpgt_epi8(mixed, _mm256_set1_epi8(37)), _mm256_set1_epi8(6))));
        // Only alphabet bytes take the new symbol. mixed stays in 0..63, so the signed comparisons
        // behave as unsigned ones.
        _mm256_storeu_si256(at, _mm256_blendv_epi8(v, symbol, alphabet));
        count += unsigned(__builtin_popcount(unsigned(_mm256_movemask_epi8(alphabet))));
    }
    return count;
}
#endif

// C++ % truncates, so v >= 0 gives a result in [0, m), and a negative v keeps its sign.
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
    // Inverse of IndexTable over 0..63. For example, index 12 gives 12 + 53 = 'A'.
    return static_cast<unsigned char>(index < 10 ? index + 48 : index < 38 ? index + 53 : index + 59);
}

QByteArray ImprontaPassword(QByteArrayView password)
{
    // acc carries from the first half into the second without a reset. It stays below 2^20, so &
    // 0xFFFF keeps its low four hex digits. For example, 0xB prints as "000B".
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
        // Each byte updates seed first, and the new seed feeds multiplierKey, which feeds
        // incrementKey. An empty password leaves all three at 0.
        k.seed = mod((std::int64_t(k.seed) + static_cast<unsigned char>(ch)) * A1 + B1, KeyModulus);
        k.multiplierKey = mod((std::int64_t(k.multiplierKey) + k.seed) * A2 + B2, KeyModulus);
        k.incrementKey = mod((std::int64_t(k.incrementKey) + k.multiplierKey) * A3 + B3, KeyModulus);
    }
    return k;
}

void TextCipher::setUp(std::optional<std::int32_t> seed, std::optional<std::int32_t> multiplierKey,
                       std::optional<std::int32_t> incrementKey)
{
    Generatore& g = m_generatore;
    if (seed)
        g.Stato = *seed;
    // The zero checks mean a fresh cipher called without keys starts from 21 and 13.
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
    // The keys are applied even when size <= 0, but then the state is not advanced.
    setUp(seed, multiplierKey, incrementKey);
    Generatore& g = m_generatore;
    if (size <= 0)
        return;

    // The keystream's low six bits repeat every 64 alphabet bytes, so one table of
    // 64 x 256 bytes enciphers any byte at any place in the cycle.
    std::array<std::uint8_t, 64> xorValues;
    // xorValues[p] is the low six bits of the state p + 1 steps after Stato, so the first alphabet
    // byte uses the next state, not Stato itself.
    std::uint32_t s = static_cast<std::uint32_t>(g.Stato) & GeneratorMask;
    for (auto& x : xorValues) {
        s = (s * static_cast<std::uint32_t>(g.Moltiplicatore) + static_cast<std::uint32_t>(g.Incremento))
            & GeneratorMask;
        x = static_cast<std::uint8_t>(s & 63);
    }
    // The table holds 16 KiB and is rebuilt on every call. Being thread_local, it is not shared
    // between threads enciphering at the same time.
    static thread_local std::array<std::uint8_t, 64 * 256> table;
    for (int place = 0; place < 64; ++place)
        for (int code = 0; code < 256; ++code) {
            const int index = IndexTable[code];
            table[place * 256 + code] = index < 0 ? static_cast<std::uint8_t>(code)
                                                  : alphabetSymbol(index ^ xorValues[place]);
        }
    // This is a lookup instead of a branch, so the byte loop has no data-dependent jump.
    std::array<std::uint32_t, 256> advance; // 256 for an alphabet byte (one place on), else 0
    for (int code = 0; code < 256; ++code)
        advance[code] = IndexTable[code] < 0 ? 0 : 256;

    auto* bytes = reinterpret_cast<std::uint8_t*>(data);
    std::uint32_t place = 0; // place in the cycle, times 256
    std::uint64_t steps = 0; // times 256
    qsizetype i = 0;
#if PV_CIPHER_AVX2
    // Only whole 32-byte blocks go wide. For size 70, 64 bytes go through cipherWide and 6 go
    // through the loop, which continues at place `done mod 64`.
    if (m_pass == Pass::Widest && __builtin_cpu_supports("avx2")) {
        const std::uint64_t done = cipherWide(bytes, size & ~qsizetype(31), xorValues);
        i = size & ~qsizetype(31);
        steps = done << 8;
        place = std::uint32_t(done & 63) << 8;
    }
#endif
    for (; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        bytes[i] = table[place + b];
        steps += advance[b];
        // 63 * 256 keeps place a row offset from 0 to 63 * 256, which can index the table
        // directly.
        place = (place + advance[b]) & (63 * 256);
    }
    // Bring the full state forward by the number of steps taken.
    g.Stato = jumpAhead(g.Stato, steps >> 8, g.Moltiplicatore, g.Incremento);
}

// This ignores m_pass and reports only the processor.
bool TextCipher::widePassAvailable()
{
#if PV_CIPHER_AVX2
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void TextCipher::CifraTesto(QByteArray& text, std::optional<std::int32_t> seed,
                            std::optional<std::int32_t> multiplierKey, std::optional<std::int32_t> incrementKey)
{
    CifraTesto(text.data(), text.size(), seed, multiplierKey, incrementKey);
}

void TextCipher::Processo(char* data, qsizetype size, QByteArrayView password)
{
    // All three keys are always given here, so the generator left by earlier calls is fully
    // replaced.
    const KeyValues k = keyValues(password);
    CifraTesto(data, size, k.seed, k.multiplierKey, k.incrementKey);
}

void TextCipher::Processo(QByteArray& text, QByteArrayView password)
{
    Processo(text.data(), text.size(), password);
}
