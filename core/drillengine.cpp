#include "core/drillengine.h"

#include "core/answercheck.h"
#include "core/numbertext.h"

DrillEngine::DrillEngine(QuestionGenerator generator)
    : m_generator(std::move(generator))
{
}

void DrillEngine::start()
{
    ResultsShown = false;
    TestNumber = 1;
    m_errors = 0;
    NewQuestion();
}

void DrillEngine::NewQuestion()
{
    const Factors factors = m_generator.draw();
    FactorA = numberText(factors.a);
    FactorB = numberText(factors.b);
}

DrillEngine::Outcome DrillEngine::check(const QString &entry, qint16 testCount)
{
    Outcome outcome;

    // An entry whose leading number is not from 1 to 99 is refused; nothing is counted and
    // the question stays.
    if (!isValidEntry(entry)) {
        outcome.verdictLine = kInvalidEntryMessage;
        return outcome;
    }

    // Judged as text against the product of the factors on show: "08" is not "8".
    Product = productText(FactorA, FactorB);
    Answer = entry;
    if (textEquals(Answer, Product)) {
        outcome.verdict = Verdict::Right;
        outcome.verdictLine = kRightVerdict;
    } else {
        outcome.verdict = Verdict::Wrong;
        outcome.verdictLine = wrongVerdict(FactorA, FactorB, Product);
        ++m_errors;
    }

    // The series ends at the test whose number is TestCount; the results window shows the
    // counts as they stand now, this answer included.
    if (TestNumber == testCount) {
        ResultsShown = true;
        outcome.seriesEnded = true;
        outcome.seriesTests = TestNumber;
        outcome.seriesErrors = m_errors;
    }

    // A cycle has 99 tests; then both counters start again and the start prompt replaces
    // the verdict.
    if (TestNumber == 99) {
        m_errors = 0;
        TestNumber = 0;
        outcome.restarted = true;
        outcome.verdictLine = kStartPrompt;
    }

    TestNumber = qint16(TestNumber + 1);
    NewQuestion();

    // Once a results window has been shown, the focus stays where the pupil left it.
    outcome.focusAnswerBox = !ResultsShown;
    return outcome;
}
