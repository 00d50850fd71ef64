#include "kernel/CommandLine.h"

#include <fstream>
#include <iterator>

#include "kernel/TextConversion.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '='; }

bool NeedsQuotes(const std::string& text) {
  if (text.empty() || text.front() == '"') return true;
  for (char c : text) {
    if (IsSeparator(c)) return true;
  }
  return false;
}

std::string Quoted(const std::string& text) { return NeedsQuotes(text) ? '"' + text + '"' : text; }

// "-name=value" with a plain name: the tokenizer splits it at '=' into name and value.
std::string WrittenArgument(const std::string& argument) {
  if (argument.size() < 2 || argument.front() != '-') return Quoted(argument);
  const std::size_t equals = argument.find('=');
  if (equals == std::string::npos || equals < 2) return Quoted(argument);
  const std::string name = argument.substr(0, equals);
  if (NeedsQuotes(name) || name.find('"') != std::string::npos) return Quoted(argument);
  return name + '=' + Quoted(argument.substr(equals + 1));
}

std::vector<std::string> ReadProcessArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    arguments.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace

namespace winport {

std::u16string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += WrittenArgument(argument);
  }
  return Utf8ToUtf16(line);
}

}  // namespace winport

LPWSTR GetCommandLineW() {
  // A function-local static: built on first use, safely even before main and from any thread.
  static std::u16string commandLine = winport::JoinCommandLine(ReadProcessArguments());
  return commandLine.data();
}
