/*
 * Builds the process command line as one UTF-16 text from /proc/self/cmdline. ProcessArguments
 * splits the file's bytes at NULs, and JoinCommandLine quotes each argument for a tokenizer that
 * splits at blank, tab, line feed and '='. GetCommandLineW caches the joined line, and
 * IntendedTokens applies the same -name=value split so the joined line can be checked against it.
 */
#include "kernel/CommandLine.h"

#include <fstream>
#include <iterator>

#include "kernel/TextConversion.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '='; }

bool NeedsQuotes(const std::string& text) {
  // An empty argument is quoted so that it still yields a token; unquoted it would vanish between
  // separators.
  if (text.empty() || text.front() == '"') return true;
  for (char c : text) {
    if (IsSeparator(c)) return true;
  }
  return false;
}

std::string Quoted(const std::string& text) { return NeedsQuotes(text) ? '"' + text + '"' : text; }

// Where "-name=value" with a plain name splits into name and value; npos for any other argument.
std::size_t OptionValueSplit(const std::string& argument) {
  // For example, "-o=x y" splits at 2 and is written as -o="x y". "-=v" has its '=' at 1, so it is
  // not split. "a=b" has no leading dash, so it is written whole as "a=b" in quotes, since '=' is
  // a separator.
  if (argument.size() < 2 || argument.front() != '-') return std::string::npos;
  const std::size_t equals = argument.find('=');
  if (equals == std::string::npos || equals < 2) return std::string::npos;
  const std::string name = argument.substr(0, equals);
  if (NeedsQuotes(name) || name.find('"') != std::string::npos) return std::string::npos;
  return equals;
}

// "-name=value" with a plain name: the tokenizer splits it at '=' into name and value.
std::string WrittenArgument(const std::string& argument) {
  const std::size_t equals = OptionValueSplit(argument);
  if (equals == std::string::npos) return Quoted(argument);
  return argument.substr(0, equals) + '=' + Quoted(argument.substr(equals + 1));
}

}  // namespace

namespace winport {

std::vector<std::string> ProcessArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  // Each argument ends in a NUL, so "a\0\0b\0" gives "a", "" and "b", and the final NUL ends the
  // loop without producing an empty extra argument.
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    // A last argument with no NUL after it is still taken, up to the end of the text.
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::vector<std::string> IntendedTokens(const std::vector<std::string>& arguments) {
  std::vector<std::string> tokens;
  for (const std::string& argument : arguments) {
    const std::size_t equals = OptionValueSplit(argument);
    if (equals == std::string::npos) {
      tokens.push_back(argument);
    } else {
      tokens.push_back(argument.substr(0, equals));
      tokens.push_back(argument.substr(equals + 1));
    }
  }
  return tokens;
}

std::u16string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    // Exactly one blank goes between arguments, with none before the first.
    if (!line.empty()) line += ' ';
    line += WrittenArgument(argument);
  }
  return Utf8ToUtf16(line);
}

}  // namespace winport

LPWSTR GetCommandLineW() {
  // A function-local static: built on first use, safely even before main and from any thread.
  static std::u16string commandLine = winport::JoinCommandLine(winport::ProcessArguments());
  return commandLine.data();
}
