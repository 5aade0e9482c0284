// WendockSetup's command line: the text it logs, the tokeniser for a
// command-line text, its one option ("extract") and the installer's command.
//
// On Linux the arguments arrive already split; the tokeniser serves texts
// given as one line and is never used to split the arguments again.
#pragma once

#include <string>
#include <vector>

// The installer's command stays below this many characters.
constexpr size_t kSetupMaxCommand = 2000;

// The arguments as one line, joined by a blank; an argument that is empty or
// holds a blank is written inside double quotes.
std::string SetupCommandLineText(int argc, char **argv);

// Cuts the text in place (NUL written after each token) and returns its
// tokens in order. Blanks (isspace) separate tokens; a token that starts with
// '"' runs to the next '"' and keeps both (the character after the closing
// one is overwritten); inside any other token a '"' opens a stretch, closed
// by the next '"', in which blanks do not end it.
std::vector<char *> SetupTokenize(char *text);

struct SetupOptions {
  bool extractOnly = false;
  std::string extractFolder;  // with its trailing '/'; empty in install mode
};

// Looks for "/extract" or "-extract" (any case) from arguments[1] on. Its
// next argument, when there is one and it is not empty, is the folder (one
// pair of enclosing double quotes removed, '/' appended when missing), else
// "./". The option's own argument is blanked, so it is not passed on.
SetupOptions SetupParseOptions(std::vector<std::string> *arguments);

struct SetupCommand {
  std::vector<std::string> argv;  // the installer, "/i", the target, the further arguments
  std::string text;               // the same as one line, for the log
};

// "\"installer\" /i \"target\"" followed by each non-empty argument from
// arguments[1] on after a blank, up to the first one that would bring the
// command to kSetupMaxCommand characters.
SetupCommand SetupInstallerCommand(const std::string &installer, const std::string &target,
                                   const std::vector<std::string> &arguments);
