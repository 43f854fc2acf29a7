// An independent model of the command interpreter, for checking it: the
// same command-file rules written the plainest way, with std::istream
// operators (>> into a char, a std::string, a double) and a std::map from
// name to balance. It shares no code with the program.

#ifndef BANK_SUPPORT_COMMAND_MODEL_H_
#define BANK_SUPPORT_COMMAND_MODEL_H_

#include <string>

namespace bank {

// What the command phase writes to standard output for this command file.
std::string modelCommandOutput(const std::string& commandFile);

}  // namespace bank

#endif  // BANK_SUPPORT_COMMAND_MODEL_H_
