// The function splitter over arbitrary comment-free text: every helper it keeps stays
// within the record's limits and the entry, when found, is a parenthesised expression.

#include "relay/discovery/pac_script_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    PacCommentScan scan;
    scan.text.assign(reinterpret_cast<const char *>(data), size);
    // Both paths: the whole text as one expression, and splitting by "function".
    for (int count : {0, 2}) {
        scan.functionCount = count;
        const PacProgram program = SplitPacFunctions(scan);
        if (!program.entry.empty() && (program.entry.front() != '(' || program.entry.back() != ')'))
            std::abort();
        for (const PacHelperFunction &helper : program.helpers) {
            if (helper.name.empty() || helper.name.size() > kPacMaxHelperNameLength ||
                helper.argNames.size() > kPacMaxHelperArgs || helper.body.size() > size)
                std::abort();
        }
    }
    return 0;
}
