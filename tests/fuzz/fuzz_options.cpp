// Any bytes as option.dat: the reader never crashes, and whatever it accepts is written back
// as a line that reads the same.
#include "core/options.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const OptionsResult parse = parseOptions(content);
    if (!parse.ok()) {
        if (parse.status != OptionsResult::Status::Damaged || parse.reason.isEmpty() || parse.message().isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray line = optionsLine(parse.options);
    if (!line.endsWith("\r\n") || line.count(',') != 4)
        std::abort();
    const OptionsResult again = parseOptions(line);
    if (!again.ok() || !(again.options == parse.options))
        std::abort();
    return 0;
}
