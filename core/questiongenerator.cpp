/*
 * Draws pairs of factors from a SplitMix64 generator that is stirred with the time of day before
 * every attempt. draw() reads the clock it was given, reseeds, then turns two fractions into
 * factors. The generator's state carries over from attempt to attempt and from question to
 * question.
 */
#include "core/questiongenerator.h"

#include <QRandomGenerator>

#include <bit>
#include <ctime>

namespace {

// SplitMix64's output function: every bit of the input affects every bit of the output.
quint64 mix(quint64 z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr quint64 kGolden = 0x9E3779B97F4A7C15ULL;

} // namespace

RandomGenerator::RandomGenerator(quint64 state)
    : m_state(state)
{
}

void RandomGenerator::reseed(float clockReading)
{
    m_state = mix(m_state ^ (quint64(std::bit_cast<quint32>(clockReading)) * kGolden));
}

quint64 RandomGenerator::next()
{
    m_state += kGolden;
    return mix(m_state);
}

double RandomGenerator::nextFraction()
{
    // The top 53 bits fill a double's precision, so the largest result is 1 - 2^-53, which times 9
    // still truncates to 8.
    return double(next() >> 11) * 0x1.0p-53;
}

QuestionGenerator::QuestionGenerator(Clock clock, RandomGenerator random)
    : m_clock(std::move(clock))
    , m_random(random)
{
}

QuestionGenerator::QuestionGenerator()
    : QuestionGenerator(secondsSinceMidnight, RandomGenerator(QRandomGenerator::system()->generate64()))
{
}

Factors QuestionGenerator::draw()
{
    Factors factors;
    m_attempts = 0;
    // About 49 attempts in 81 pass. Redrawing both factors keeps the 49 pairs equally likely.
    do {
        ++m_attempts;
        m_random.reseed(m_clock());
        factors.a = int(m_random.nextFraction() * 9);
        factors.b = int(m_random.nextFraction() * 9);
    } while (factors.a <= 1 || factors.b <= 1);
    return factors;
}

float secondsSinceMidnight()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const int msecs = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + int(now.tv_nsec / 1000000);
    return float(msecs) / 1000.0f;
}
