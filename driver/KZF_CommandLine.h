#ifndef KZF_COMMANDLINE_H
#define KZF_COMMANDLINE_H

#include <string>
#include <vector>

// The argument array of the entry has 32 slots and slot 0 is the program's, so 31 fit.
constexpr int KZF_MaxArguments = 31;

// Splits one command-line string into arguments: blanks separate, double quotes group.
std::vector<std::string> KZF_SplitCommandLine(const char* commandLine);

// Entry taking the whole command line as one string: splits it and runs KZF_Main.
int KZF_WinMain(const char* commandLine);

// The converter's main program: resets the settings, reads the options and names, then
// either removes the files of an earlier run (-cleanup) or runs one conversion.
int KZF_Main(int argc, char** argv);

// Reads the options and names into the settings and derives the output base name. False after
// a reported error (only returned while exit on error is off).
bool KZF_ReadArguments(int argc, char** argv);

// Reads a decimal integer right behind an option prefix (sign allowed, leading blanks
// skipped, trailing text ignored, values beyond int saturate). False when no digits follow.
bool KZF_ReadNumber(const char* text, int& value);

// Writes the usage text to the standard error stream and ends the process with exit code 1.
[[noreturn]] void KZF_PrintUsage();
// The 45 lines of the usage text.
const std::vector<std::string>& KZF_UsageLines();

// Removes the output files named from the output base name: 0, or the error code when one of
// them is the input file (then nothing is removed).
int KZF_RemoveOutputFiles();

#endif
