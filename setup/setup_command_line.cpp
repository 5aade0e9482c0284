/*
 * Turns the program's arguments into the log's text, the setup options and the installer's
 * command. SetupParseOptions must see the list before SetupInstallerCommand does, because it
 * empties the option's entry and the command builder skips empty entries. SetupTokenize works
 * apart from these, cutting a caller's buffer in place through CutToken.
 */
#include "setup/setup_command_line.h"

#include <strings.h>

#include <cctype>

namespace {

bool IsBlank(char c) {
  // isspace is undefined for negative values other than EOF, which a plain char above 0x7F can be,
  // hence the cast.
  return isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsExtractOption(const std::string &argument) {
  return (argument[0] == '/' || argument[0] == '-') && strcasecmp(argument.c_str() + 1, "extract") == 0;
}

// The text without one pair of enclosing double quotes.
std::string Unquoted(const std::string &text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The token starting at `cursor`; returns where the next search begins.
char *CutToken(char *cursor) {
  if (*cursor == '"') {
    char *closing = cursor + 1;
    while (*closing && *closing != '"') closing++;
    // Without a closing quote the token takes the rest of the text; the cursor then rests on the
    // terminator, which ends SetupTokenize's loop.
    if (!*closing) return closing;
    if (!closing[1]) return closing + 1;
    closing[1] = '\0';
    // In "a b" c the NUL replaces the blank after the closing quote and the search goes on at c.
    // closing[1] was not the terminator, so closing + 2 is still inside the buffer.
    return closing + 2;
  }
  bool quoted = false;
  while (*cursor && (quoted || !IsBlank(*cursor))) {
    if (*cursor == '"') quoted = !quoted;
    cursor++;
  }
  if (!*cursor) return cursor;
  *cursor = '\0';
  return cursor + 1;
}

}  // namespace

std::string SetupCommandLineText(int argc, char **argv) {
  std::string text;
  for (int i = 0; i < argc; i++) {
    std::string argument = argv[i];
    bool quote = argument.empty();
    for (char c : argument) quote = quote || IsBlank(c);
    if (i > 0) text += ' ';
    text += quote ? "\"" + argument + "\"" : argument;
  }
  return text;
}

std::vector<char *> SetupTokenize(char *text) {
  std::vector<char *> tokens;
  char *cursor = text;
  for (;;) {
    while (*cursor && IsBlank(*cursor)) cursor++;
    if (!*cursor) break;
    tokens.push_back(cursor);
    cursor = CutToken(cursor);
  }
  return tokens;
}

SetupOptions SetupParseOptions(std::vector<std::string> *arguments) {
  SetupOptions options;
  for (size_t i = 1; i < arguments->size(); i++) {
    if ((*arguments)[i].empty() || !IsExtractOption((*arguments)[i])) continue;
    options.extractOnly = true;
    std::string folder = i + 1 < arguments->size() ? Unquoted((*arguments)[i + 1]) : std::string();
    if (folder.empty() || folder.back() != '/') folder += folder.empty() ? "./" : "/";
    options.extractFolder = std::move(folder);
    (*arguments)[i].clear();
    return options;
  }
  return options;
}

SetupCommand SetupInstallerCommand(const std::string &installer, const std::string &target,
                                   const std::vector<std::string> &arguments) {
  SetupCommand command;
  command.argv = {installer, "/i", target};
  command.text = "\"" + installer + "\" /i \"" + target + "\"";
  for (size_t i = 1; i < arguments.size(); i++) {
    const std::string &argument = arguments[i];
    if (argument.empty()) continue;
    // The sum counts the joining blank, so an append leaves at most 1999 characters. The loop ends
    // here instead of skipping one argument, so a later, shorter one is not passed without it.
    if (command.text.size() + 1 + argument.size() >= kSetupMaxCommand) break;
    command.text += ' ' + argument;
    command.argv.push_back(argument);
  }
  return command;
}
