#pragma once
// Where a task was posted from: function name, source file and line.

namespace base {

class Location {
 public:
  constexpr Location() = default;
  constexpr Location(const char* function_name, const char* file_name, int line_number)
      : function_name_(function_name), file_name_(file_name), line_number_(line_number) {}

  const char* function_name() const { return function_name_; }
  const char* file_name() const { return file_name_; }
  int line_number() const { return line_number_; }

 private:
  const char* function_name_ = "";
  const char* file_name_ = "";
  int line_number_ = -1;
};

}  // namespace base

#define FROM_HERE ::base::Location(__func__, __FILE__, __LINE__)
// A location that carries a name of its own ("IPC::ChannelProxy::Send") in place of the function's.
#define FROM_HERE_WITH_FUNCTION(name) ::base::Location(name, __FILE__, __LINE__)
